// The overshoot tuning on the simulated NC through the NC interface library:
// the fixed-gain run, the limit tuning against the loop model's figures
// (tests/oracle/placegain), and the settings that must end it before anything
// is written.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugins/placegain/strings.h"
#include "sim_fixture.h"

namespace {

using placegain::COvershootTuning;

// The oracle's acceleration overshoot [um] per gain: the larger of + and -;
// -2 where the plateau is too short to tell.
std::map<int, double> OracleFigures() {
    std::ifstream in(OVERSHOOT_REFERENCE);
    std::map<int, double> figures;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        int gain = 0;
        double plus = 0, minus = 0;
        row >> gain >> plus >> minus;
        figures[gain] = std::max(plus, minus);
    }
    return figures;
}

// The gains the tuning writes in turn, from its log lines "NCSet PGN1:%d".
std::vector<int> WrittenGains() {
    std::vector<int> gains;
    std::istringstream log(kvtif_testing::read_file(kvtif_testing::data_dir() + "/log/UILog.txt"));
    std::string line;
    while (std::getline(log, line)) {
        const auto at = line.find("NCSet PGN1:");
        if (at != std::string::npos) gains.push_back(std::stoi(line.substr(at + 11)));
    }
    return gains;
}

class FixedGainOnTheNc : public pgtest::TuningOnSimulatedNc {};

TEST_F(FixedGainOnTheNc, MeasuresOnceAndKeepsTheGainsWhenTheOvershootIsWithin) {
    const std::string before = parameter_snapshot();
    platform::message_box::ScopedResponder boxes;
    placegain::GainRecord result;
    COvershootTuning t;
    Configure(t, 0, 0, 4.0);
    t.SetResultRecord(&result);
    EXPECT_EQ(t.Run(), 0);
    // The sampled current comes in drive units: in percent of the amplifier's
    // maximum its peak stays below the question's 90 %.
    EXPECT_GT(t.GetCurrentPeakPercent(), 1.0);
    EXPECT_LT(t.GetCurrentPeakPercent(), 90.0);
    EXPECT_TRUE(boxes.responder.boxes().empty());
    EXPECT_EQ(nc.runs_started(1), 2) << "one measurement: the positioning and the sampled program";
    EXPECT_TRUE(WrittenGains().empty());
    EXPECT_EQ(parameter_snapshot(), before);
    EXPECT_EQ(result.PGN1, 33);
    EXPECT_EQ(result.PGN2, 88);
    EXPECT_EQ(result.VQJC, 198);
}

// The current-peak question: the peak current feedback (in percent of the
// rated current) over MAX_CURRENT_ORG (300 %) above 90 %. X's rapid with a
// short time constant drives the current into its limit and asks; a longer
// one stays below. Cancelling ends the run before any gain is written.
TEST_F(FixedGainOnTheNc, TheCurrentPeakQuestionComesAboveNinetyPercentOfTheMaximum) {
    struct Case {
        int timeConstant;  // ms, X's after-interpolation G0 TIME_CONST1
        bool asked;
    } const cases[] = {{8, true}, {30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeConstant);
        ASSERT_EQ(framework::Kvtif().NcSetParameter(0, 0, "AFTER_INTERP_G0_TIME_CONST1", &c.timeConstant, 3), 0);
        const std::string before = parameter_snapshot();
        platform::message_box::ScopedResponder boxes;
        boxes.responder.answer(IDCANCEL);
        COvershootTuning t;
        Configure(t, 0, 0, 1000.0);
        const int r = t.Run();
        const double peak = t.GetCurrentPeakPercent();
        const auto asked = boxes.responder.boxes();
        if (c.asked) {
            EXPECT_GT(peak, 90.0);
            EXPECT_EQ(r, placegain::kResultCurrentCancelled);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, framework::LoadText(placegain::IDS_CURRENT_PEAK).GetString());
            EXPECT_EQ(asked[0].style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
        } else {
            EXPECT_LT(peak, 90.0);
            EXPECT_GT(peak, 60.0) << "a current well above the shipped time constant's";
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_EQ(nc.runs_started(1) % 2, 0) << "whole measurements only";
        EXPECT_TRUE(WrittenGains().empty());
        EXPECT_EQ(parameter_snapshot(), before);
    }
}

// The X axis with a weak velocity loop: its overshoot grows inside the table.
constexpr int kSoftVelocityGain = 28;
sim::MachineSpec SoftAxis() {
    sim::MachineSpec spec = kvtif_testing::machine();
    spec.systems[0].axes[0].servo[sim::sv::VGN1] = kSoftVelocityGain;
    return spec;
}

class LimitTuningOnTheNc : public pgtest::TuningOnSimulatedNc {
protected:
    LimitTuningOnTheNc() : TuningOnSimulatedNc(SoftAxis()) {}
};

TEST_F(LimitTuningOnTheNc, EndsAtTheLargestGainTheModelKeepsWithinTheLimit) {
    constexpr double kLimitUm = 10.0;
    constexpr int kStart = 33;
    const auto oracle = OracleFigures();
    ASSERT_EQ(oracle.size(), 15u);
    // Up the table while within, one step past, back one step.
    std::vector<int> expected;
    int largest = kStart;
    for (auto it = oracle.upper_bound(kStart); it != oracle.end() && it->first <= 100; ++it) {
        expected.push_back(it->first);
        if (it->second > kLimitUm) break;
        largest = it->first;
    }
    expected.push_back(largest);

    placegain::GainRecord result;
    COvershootTuning t;
    Configure(t, 0, 1, kLimitUm, 100);
    t.SetResultRecord(&result);
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(WrittenGains(), expected);
    EXPECT_EQ(result.PGN1, largest);
    EXPECT_EQ(Servo(0, "PGN1"), largest);
    EXPECT_EQ(Servo(0, "PGN2"), largest * 8 / 3);
    EXPECT_EQ(Servo(0, "VQJC"), largest * 6);
}

TEST_F(LimitTuningOnTheNc, AGainAboveTheLimitIsLoweredToItFirst) {
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", 47), 0);
    COvershootTuning t;
    Configure(t, 0, 1, 10.0, 38);
    EXPECT_EQ(t.Run(), 0);
    // Lowered to the limit at the start, measured within: done there.
    EXPECT_EQ(WrittenGains(), std::vector<int>({38}));
    EXPECT_EQ(Servo(0, "PGN1"), 38);
    EXPECT_EQ(Servo(0, "VQJC"), 38 * 6);
}

TEST_F(LimitTuningOnTheNc, ReachingTheLimitWritesItAndEndsUnmeasured) {
    COvershootTuning t;
    Configure(t, 0, 1, 10.0, 40);
    EXPECT_EQ(t.Run(), 0);
    // 33 -> 38 measured within; the next entry 47 lies above the limit 40.
    EXPECT_EQ(WrittenGains(), std::vector<int>({38, 40}));
    EXPECT_EQ(nc.runs_started(1), 4);
    EXPECT_EQ(Servo(0, "PGN1"), 40);
}

TEST_F(LimitTuningOnTheNc, LoweringFromTheFirstEntryEndsAtTheLowerLimit) {
    // A table that starts where this axis already overshoots: 47 lies below
    // its first entry and steps up to it; from there no lower gain is left.
    static const double kHighTable[] = {60, 70};
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", 47), 0);
    platform::message_box::ScopedResponder boxes;
    COvershootTuning t;
    Configure(t, 0, 1, 1.0, 100);
    t.SetGainTable(kHighTable);
    t.SetGainTableCount(2);
    EXPECT_EQ(t.Run(), placegain::kResultLowerLimit);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u) << "the lower-limit box";
    EXPECT_EQ(WrittenGains(), std::vector<int>({60}));
    EXPECT_EQ(Servo(0, "PGN1"), 60);
}

TEST_F(FixedGainOnTheNc, RaisingFromTheLastEntryEndsAsCapped) {
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", 100), 0);
    COvershootTuning t;
    Configure(t, 0, 1, 1000.0, 100);
    EXPECT_EQ(t.Run(), 0);
    EXPECT_TRUE(WrittenGains().empty());
    EXPECT_EQ(Servo(0, "PGN1"), 100);
}

// Settings that end the run with 259 before anything reaches the NC.
struct BadSetting {
    const char* name;
    void (*apply)(COvershootTuning&);
};

class BadSettingsOnTheNc : public pgtest::TuningOnSimulatedNc,
                           public ::testing::WithParamInterface<BadSetting> {};

TEST_P(BadSettingsOnTheNc, EndWith259AndWriteNothing) {
    const std::string before = parameter_snapshot();
    COvershootTuning t;
    Configure(t, 0, 1, 4.0);
    GetParam().apply(t);
    EXPECT_EQ(t.Run(), placegain::kResultBadSettings);
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_TRUE(WrittenGains().empty());
    EXPECT_EQ(parameter_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Settings, BadSettingsOnTheNc, ::testing::Values(
    // A limit text "abc" reads as 0: no gain below 1 may be written.
    BadSetting{"LimitZero", [](COvershootTuning& t) { t.SetPosGainLimit(0); }},
    BadSetting{"LimitBelowMinimum", [](COvershootTuning& t) { t.SetPosGainMin(40); t.SetPosGainLimit(38); }},
    BadSetting{"MinimumBelowOneAndLimitZero", [](COvershootTuning& t) { t.SetPosGainMin(0.5); t.SetPosGainLimit(0); }},
    BadSetting{"NoCurrentReference", [](COvershootTuning& t) { t.m_dCurrentReference = 0; }},
    BadSetting{"BasisNeitherFixedNorLimit", [](COvershootTuning& t) { t.SetAdjustBasis(2); }},
    BadSetting{"EmptyGainTable", [](COvershootTuning& t) { t.SetGainTableCount(0); }}),
    [](const ::testing::TestParamInfo<BadSetting>& info) { return std::string(info.param.name); });

}  // namespace
