#include <gtest/gtest.h>
#include "sim/machine.h"
TEST(DefaultMachine, IsAThreeAxisCentreWithOneSpindle) {
    const sim::MachineSpec m = sim::default_machine();
    ASSERT_EQ(m.systems.size(), 1u);
    EXPECT_EQ(m.systems[0].axes.size(), 3u);
    EXPECT_EQ(m.spindles.size(), 1u);
}
