// The circle of a sampled run on the simulated NC: the command's radius is
// the programmed one as the NC's moving-average filters reduce it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "plugin_libs/measurement/tests/measure_sim_fixture.h"
#include "plugins/roundness/circle_extraction.h"

namespace {

double OracleRadius() {
    std::ifstream file(COMMAND_RADIUS_REFERENCE);
    std::string key;
    double value = 0;
    file >> key >> value;
    EXPECT_EQ(key, "radius_m");
    return value;
}

// R 20 mm at F1000 on X and Y, counter-clockwise from the circle's right end.
class CircleOnSimulatedNc : public measure_test::RunnerOnSimulatedNc {
protected:
    std::string ProgramText() const override {
        return "(smptime=" + std::to_string(turns * 8) + ")\r\nG17 G91 G01 X20. F1000\r\n" + Turns() +
               "G01 X-20.\r\nM30\r\n%";
    }
    std::string Turns() const {
        std::string blocks;
        for (int i = 0; i < turns; ++i) blocks += "G03 X0. Y0. I-20. J0.\r\n";
        return blocks;
    }
    double SamplingSeconds() const override { return turns * 8.0; }
    double SamplingCycleMs() const override { return 4 * 1.7777777777777777; }
    std::vector<int> Codes() const override { return {measure::kDataPositionCommand, measure::kDataPositionCommand}; }
    std::vector<int> Axes() const override { return {0, 1}; }

    int turns = 2;
};

TEST_F(CircleOnSimulatedNc, TwoTurnsGiveTheFilteredCommandRadius) {
    CMatrix raw;
    ASSERT_EQ(Sample(raw), 0);
    CMatrix circle;
    double radius = 0;
    ASSERT_EQ(roundness::ExtractCircle(raw, circle, radius), 0);
    EXPECT_NEAR(radius, OracleRadius(), 0.1e-6);
}

class OneTurnOnSimulatedNc : public CircleOnSimulatedNc {
protected:
    OneTurnOnSimulatedNc() { turns = 1; }
};

TEST_F(OneTurnOnSimulatedNc, OneTurnHasNoCompleteCircle) {
    CMatrix raw;
    ASSERT_EQ(Sample(raw), 0);
    CMatrix circle;
    double radius = 0;
    EXPECT_EQ(roundness::ExtractCircle(raw, circle, radius), roundness::kNoCompleteCircle);
}

}  // namespace
