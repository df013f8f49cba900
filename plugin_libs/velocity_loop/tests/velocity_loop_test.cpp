// plugin_libs/velocity_loop/tests/velocity_loop_test.cpp
// The velocity-loop tuning's rules that need no NC: the shallow-notch
// table, VGN1's limits from the settings, and which resonance is the target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plugin_libs/velocity_loop/velocity_loop_tuning.h"

namespace {

using namespace speedgain;

std::string ini() { return std::string(std::getenv("AXIOTUNE_DATA_HOME")) + "/KVT.ini"; }

class VelocityLoopRules : public ::testing::Test {
protected:
    void TearDown() override { std::remove(ini().c_str()); }
    CVelocityLoopTuning tuning;
};

TEST_F(VelocityLoopRules, TheShallowNotchIsTheLargestTableEntryNotAboveItsFrequency) {
    tuning.m_dShallowMin = 100.0;
    tuning.m_dShallowLimit = 60.0;
    const struct {
        double f;
        int ok, hz;
    } cases[] = {{295.0, 1, 287}, {300.0, 1, 300}, {450.0, 1, 300}, {100.0, 1, 100},
                 {99.0, 0, 0},    {59.0, 0, 0},    {212.5, 1, 212}};
    for (const auto& c : cases) {
        int hz = 0;
        EXPECT_EQ(tuning.LookupShallowNotchFrequency(c.f, &hz), c.ok) << c.f;
        if (c.ok) {
            EXPECT_EQ(hz, c.hz) << c.f;
        }
    }
}

TEST_F(VelocityLoopRules, Vgn1LimitsFollowTheBaseValueAndTheSettings) {
    tuning.m_nBaseVgn1 = 40;
    int lower = 0, upper = 0;
    tuning.GetVgn1Limits(&lower, &upper);
    EXPECT_EQ(lower, 12);   // max(10, 40 x 30 %)
    EXPECT_EQ(upper, 240);  // min(600, 40 x 600 %)
    std::ofstream(ini(), std::ios::binary) << "[SpeedGain]\r\nVELOCITYLOOPTUNING_VGN1_MAX%=150\r\n"
                                              "VELOCITYLOOPTUNING_VGN1_MIN=-5\r\n";
    tuning.GetVgn1Limits(&lower, &upper);
    EXPECT_EQ(upper, 60);
    EXPECT_EQ(lower, 12);  // a signed value is no plain number: the default stays
}

TEST_F(VelocityLoopRules, TheTargetPeakIsTheHighestResonanceAboveBothFloors) {
    tuning.m_dPeakFrequencyFloor = 200.0;
    tuning.m_dPeakHeightFloor = 5.0;
    tuning.m_mResonances = CMatrix("150 200 400 500 700; 9 9 -2 -2 -8; 20 20 6 5 12");
    CMatrix peak(0, 0);
    // 150 Hz is below the floor, 200 Hz at it; 400 and 500 Hz tie in gain, but 500 Hz is at the height floor.
    ASSERT_EQ(tuning.ExtractTargetPeak(&peak), 1);
    EXPECT_DOUBLE_EQ(peak[0][0], 400.0);
    EXPECT_DOUBLE_EQ(peak[2][0], 6.0);
    tuning.m_mResonances = CMatrix("150; 9; 20");
    EXPECT_EQ(tuning.ExtractTargetPeak(&peak), 0);
    EXPECT_DOUBLE_EQ(peak[1][0], kNoPeak);
}

}  // namespace
