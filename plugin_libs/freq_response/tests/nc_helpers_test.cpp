// plugin_libs/freq_response/tests/nc_helpers_test.cpp
// The engine's helpers on the simulated NC: the axis table, the gain-unit
// conversions, and the machine response with the position loop it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/codec.h"

#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/freq_rsps.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

using namespace freqrsps;

class HelpersOnTheNc : public freqrsps_test::WrapperOnTheNc {
protected:
    HelpersOnTheNc() : WrapperOnTheNc(kvtif_testing::machine()) {}
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + "[MsigGain]\r\nMinAmplitude.Default=35\r\n";
    }
};

TEST_F(HelpersOnTheNc, TheAxisTableNamesEveryServoAxisWithItsDefaultAmplitude) {
    CAdjustInfoAryFreq targets;
    ASSERT_EQ(targets.InitAxes(), 1);
    ASSERT_EQ(targets.GetSize(), 3);
    EXPECT_STREQ(targets[0].m_strName.GetString(), "$1-X");
    EXPECT_STREQ(targets[2].m_strName.GetString(), "$1-Z");
    EXPECT_EQ(targets[1].m_nSetting1, 35);
    EXPECT_EQ(targets[1].m_nSetting3, 0);
    EXPECT_EQ(targets.FindByName("$1-Y"), 1);
}

TEST_F(HelpersOnTheNc, GainUnitsConvertWithTheAxissConstants) {
    double k = 0.0, loop = 0.0, k2 = 0.0;
    ASSERT_EQ(GetVelocityConversionConst(0, 0, &k), 1);
    // One internal unit is one speed-detector pulse per servo period: a 10 mm
    // screw turn over 100,000 pulses in 2/9 ms.
    EXPECT_NEAR(k, 0.010 / 100000 / (2.0 / 9000), 1e-12);
    ASSERT_EQ(CConvMsigGainUnit::GetLoopConstants(0, 0, &loop, &k2), 1);
    EXPECT_DOUBLE_EQ(k2, k);
    int units = 0;
    ASSERT_EQ(CConvMsigGainUnit::VelocityToInternalUnit(0, -2.5 * k, &units), 1);
    EXPECT_EQ(units, -3);
    ASSERT_EQ(CConvMsigGainUnit::VelocityToInternalUnit(0, 2.4 * k, &units), 1);
    EXPECT_EQ(units, 2);
    for (int percent : {10, 35, 80}) {
        int amplitude = 0, back = 0;
        ASSERT_EQ(CConvMsigGainUnit::CurrentPercentToMsigAmplitude(0, percent, &amplitude), 1);
        ASSERT_EQ(CConvMsigGainUnit::MsigAmplitudeToCurrentPercent(0, amplitude, &back), 1);
        EXPECT_NEAR(back, percent, 1) << percent;
    }
    double velocity = 0.0;
    ASSERT_EQ(CConvMsigGainUnit::CurrentPercentToVelocity(0, 10.0, &velocity), 1);
    EXPECT_DOUBLE_EQ(velocity, 10.0 / loop);
    // An axis whose VGN1 is 0 has no amplitude: the output stays as it was.
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "VGN1", 0), 0);
    int percent = -7;
    EXPECT_EQ(CConvMsigGainUnit::MsigAmplitudeToCurrentPercent(0, 100, &percent), 0);
    EXPECT_EQ(percent, -7);
    EXPECT_EQ(CConvMsigGainUnit::VelocityToInternalUnit(0, 1.0, nullptr), 0);
}

TEST_F(HelpersOnTheNc, TheMachineResponseHoldsThePositionLoopAndPutsItBack) {
    CFreqRsps engine;
    ASSERT_EQ(engine.SetFrequencyBand(10.0, 2250.0), 1);
    ASSERT_EQ(engine.SetTarget(0, 0, 0), 1);
    double k = 0.0;
    ASSERT_EQ(GetVelocityConversionConst(0, 0, &k), 1);
    engine.SetVelocityConversionConst(k);
    engine.SetSamplingNumber(2048);
    engine.SetMsigGain(1500);
    const int held[4] = {servo("FFC"), servo("PGN1"), servo("PGN2"), servo("VQJC")};
    CMatrix response(0, 0);
    ASSERT_EQ(engine.MeasureMachineResponse(&response), 0);
    EXPECT_EQ(engine.GetMode(), kModeMachine);
    const int after[4] = {servo("FFC"), servo("PGN1"), servo("PGN2"), servo("VQJC")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], held[i]) << i;
    ASSERT_EQ(response.Row(), 3);
    EXPECT_EQ(response.Col(), engine.GetClosedLoop().Col());
    // Speed feedback over speed command: the loop's closed loop, near 0 dB well below the crossover.
    int i = 0;
    while (response[0][i] < 15.0) ++i;
    EXPECT_NEAR(response[1][i], 0.0, 3.0);
}

}  // namespace

namespace {

class TandemOnTheNc : public freqrsps_test::WrapperOnTheNc {
protected:
    TandemOnTheNc() : WrapperOnTheNc(freqrsps_test::tandem_machine()) {}
    static constexpr int kY = 1, kV = 3;  // the pair: Y and its partner V
};

TEST_F(TandemOnTheNc, BothAxesOfAPairAreExcitedAndKeepTheirFeedForward) {
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, kY, "FFC", 30), 0);
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, kV, "FFC", 20), 0);
    CFreqRsps engine;
    ASSERT_EQ(engine.SetFrequencyBand(10.0, 2250.0), 1);
    ASSERT_EQ(engine.SetTarget(0, kY, 0), 1);
    double k = 0.0;
    ASSERT_EQ(GetVelocityConversionConst(0, kY, &k), 1);
    engine.SetVelocityConversionConst(k);
    engine.SetSamplingNumber(2048);
    engine.SetMsigGain(1500);
    engine.SetSlaveMsigGain(1500);
    CMatrix open(0, 0), closed(0, 0);
    ASSERT_EQ(engine.MeasureLoopResponse(&open, &closed), 0);
    EXPECT_EQ(servo("FFC", kY), 30);
    EXPECT_EQ(servo("FFC", kV), 20);
    ASSERT_EQ(open.Row(), 3);
    int i = 0;
    while (open[0][i] < 20.0) ++i;
    EXPECT_GT(open[1][i], 0.0);  // well below the crossover
    // Each band programmed the partner's generator too, with the partner's gain (both turn the same way).
    const std::string trace = this->trace();
    for (const char* line : {"MsigSetGain(系統:0, 軸:3, GAIN:1500)", "MsigSetRegNum(系統:0, 軸:3, シフトレジスタ数:11)"}) {
        // The library's trace in either of the encodings its log may use.
        const bool found = trace.find(line) != std::string::npos ||
                           trace.find(platform::codec::to_cp932(line)) != std::string::npos;
        EXPECT_TRUE(found) << line;
    }
}

}  // namespace
