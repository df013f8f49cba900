// plugins/freqrsps/tests/wrapper_fixture.h
// The plug-in's NC-interface wrapper over the real library on the simulated
// NC, with the link open and the messages going to the fixture's window.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "sim/machine.h"

namespace freqrsps_test {

// The shipped machine whose Y axis (axis 1) drives in tandem with V (axis 3).
inline sim::MachineSpec tandem_machine() {
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::string(AXIOTUNE_DIST_DIR) + "/machines/tandem.ini", spec, error)) << error;
    spec.auto_start_delay_ms = kvtif_testing::machine().auto_start_delay_ms;
    return spec;
}

class WrapperOnTheNc : public kvtif_testing::KvtifOnSimulatedNc {
protected:
    static constexpr int kPluginType = 5;
    explicit WrapperOnTheNc(sim::MachineSpec spec) : KvtifOnSimulatedNc(std::move(spec)) {}
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        framework::Kvtif().Load();
        ASSERT_TRUE(framework::Kvtif().IsLoaded());
        framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
        ASSERT_TRUE(framework::Kvtif().IsReady());
        framework::Kvtif().WinHandleSet(window);
    }
    void TearDown() override {
        framework::Kvtif().WinHandleSet(nullptr);
        framework::Kvtif().Unload(kPluginType);
        platform::fs::set_program_dir_override({});
        KvtifOnSimulatedNc::TearDown();
    }
    int servo(const char* name, int axis = 0) {
        int value = 0;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(0, axis, name, &value), 0) << name;
        return value;
    }
};

}  // namespace freqrsps_test
