// plugin_libs/velocity_loop/tests/amplitude_search_test.cpp
// The exits of the excitation amount's search on the default machine's X
// axis through the real NC interface library on the simulated NC: found,
// resonance, current feedback too small too often and too many trials, each
// with settings that put one exit before the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "plugin_framework/tests/viewer_capture.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugin_libs/velocity_loop/msig_gain_tuning.h"
#include "sim/machine.h"

namespace {

using namespace speedgain;

// On X the current feedback's peak to peak is some four times the amount
// (the bits swing the command by twice the amount through the proportional
// gain): 41 at 10 %, 80 at 20 %. So its resonance value, peak to peak over
// twice the amount, is about 2, and it is never small against 3 x the amount
// (CoefficientOfCurrentFB 1.5). An amplifier limited to 10 % of the rated
// current keeps the peak to peak below 21: small against 3 x the amount, and
// a resonance value of 1 at the most.
struct SearchCase {
    const char* name;
    double maxCurrent;       // the amplifier's maximum [% of rated]; 0: as shipped
    int requiredPP;          // the minimum amplitude
    const char* settings;    // [MsigGain] beyond the amount's start and step
    int result;
    int trials;              // excitations made
};

constexpr int kUnreachable = 100000;
constexpr double kLimited = 10.0;

sim::MachineSpec machine_for(const SearchCase& c) {
    sim::MachineSpec spec = kvtif_testing::machine();
    if (c.maxCurrent > 0) spec.systems.at(0).axes.at(0).plant.max_current = c.maxCurrent;
    return spec;
}

// What is wrong with how the search's call lines are closed, empty when
// nothing: every call line gets its call-end record, each trial's before the
// next trial's call line (only the run's own call stays open across trials)
// and the run's last of all.
std::string unclosed_calls(const std::vector<pftest::Record>& records) {
    std::vector<std::string> open;
    std::string line;
    std::string faults;
    for (const pftest::Record& r : records) {
        if (r.kind == framework::kRecordLine) {
            line = platform::codec::to_utf8(r.text());
        } else if (r.kind == framework::kRecordCallStart) {
            const bool trial = line.find("回目:加振量(電流指令)は") != std::string::npos;
            if (trial && (open.size() != 1 || open.front().rfind("加振信号設定(", 0) != 0)) {
                faults += "[" + line + "] opened with " + std::to_string(open.size()) + " call(s) open; ";
            }
            open.push_back(line);
        } else if (r.kind == framework::kRecordCallEnd) {
            if (open.empty()) {
                faults += "a call end without its call; ";
                continue;
            }
            open.pop_back();
        }
    }
    for (const std::string& call : open) faults += "[" + call + "] never closed; ";
    return faults;
}

class AmplitudeSearch : public freqrsps_test::WrapperOnTheNc, public ::testing::WithParamInterface<SearchCase> {
protected:
    AmplitudeSearch() : WrapperOnTheNc(machine_for(GetParam())) {}
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + "[MsigGain]\r\nDeltaMSignalGain=10\r\nInitialMSignalGain=10\r\n" +
               GetParam().settings;
    }
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        framework::LogViewer().Find();
        search.m_nSystem = 0;
        search.m_nAxis = 0;
        search.m_strAxisName = "$1-X";
        search.m_nShowGraph = 0;
        search.m_nShowWarningDialog = 0;
        search.m_nMinAmplitude = GetParam().requiredPP;
    }
    void TearDown() override {
        viewer.reset();
        framework::LogViewer().Find();
        WrapperOnTheNc::TearDown();
    }
    std::string log() const {
        std::string out;
        for (const std::string& line : viewer->lines()) out += platform::codec::to_utf8(line) + "\n";
        return out;
    }

    std::unique_ptr<pftest::ViewerCapture> viewer = std::make_unique<pftest::ViewerCapture>();
    CMSigGainTuning search;
};

TEST_P(AmplitudeSearch, EndsAtItsFirstExitThatHolds) {
    const SearchCase& c = GetParam();
    ASSERT_EQ(search.Run(), c.result) << log();
    const int excitations = c.result == kTooManyTrials ? search.m_nTrial : search.m_nTrial + 1;
    EXPECT_EQ(excitations, c.trials) << log();
    EXPECT_DOUBLE_EQ(search.m_dAmount, 10.0 * c.trials);
    EXPECT_EQ(unclosed_calls(viewer->records), "") << log();
    if (c.result == 0) {
        EXPECT_GT(search.m_nCurrentPP, c.requiredPP);
        EXPECT_EQ(search.m_nAmplitudeProduct, search.NoiseAmplitude() * search.m_nVgn1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exits, AmplitudeSearch,
    ::testing::Values(
        // Found at the first trial; no threshold, no resonance check.
        SearchCase{"FoundAtOnce", 0, 0, "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=1\r\nMaxMeasureCount=1\r\n",
                   0, 1},
        // 41 is not above 60, 80 is: found at the second trial.
        SearchCase{"FoundOnceAboveTheMinimum", 0, 60,
                   "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=1\r\nMaxMeasureCount=10\r\n", 0, 2},
        // A resonance value of 2 against the threshold 1: resonance, before the done check.
        SearchCase{"ResonanceBeforeFound", 0, 0,
                   "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=1\r\nMaxMeasureCount=10\r\n"
                   "VibrationCheckValue=1\r\n",
                   kResonance, 1},
        // A value of 1 at the most against 1.5: no resonance, found.
        SearchCase{"NoResonanceBelowTheThreshold", kLimited, 0,
                   "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=5\r\nMaxMeasureCount=10\r\n"
                   "VibrationCheckValue=1.5\r\n",
                   0, 1},
        // Small feedback twice in a row.
        SearchCase{"FeedbackTooSmallTwice", kLimited, kUnreachable,
                   "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=2\r\nMaxMeasureCount=10\r\n", kFeedbackTooSmall,
                   2},
        // One small feedback ends the search before the count of trials does.
        SearchCase{"FeedbackTooSmallBeforeTooManyTrials", kLimited, kUnreachable,
                   "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=1\r\nMaxMeasureCount=1\r\n", kFeedbackTooSmall,
                   1},
        // Never small, never found: the third trial is the last.
        SearchCase{"TooManyTrials", 0, kUnreachable,
                   "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=1\r\nMaxMeasureCount=3\r\n", kTooManyTrials, 3}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The settings check names every value it passes on to the search, in the
// order it checks them, each with its key and what it means.
class AmplitudeSearchSettings : public AmplitudeSearch {};

TEST_P(AmplitudeSearchSettings, LogsEachValueThatPassesTheCheck) {
    double k = 0.0;
    ASSERT_EQ(freqrsps::GetVelocityConversionConst(0, 0, &k), 1);
    viewer->records.clear();
    ASSERT_EQ(search.Run(), 0) << log();
    char constant[64];
    std::snprintf(constant, sizeof constant, "%f", k);
    const std::vector<std::string> expected = {
        "設定前のパラメータ(KVT.ini)の確認",
        "DeltaMSignalGain(調整時の振幅変動量) = 10",
        "InitialMSignalGain(調整開始時のM系列信号の振幅) = 10",
        "振幅最小値 = 7",
        std::string("速度[m/s]⇒速度[内部単位]への変換係数 = ") + constant,
        "CoefficientOfCurrentFB(電流FBの波高が加振量(電流指令)より小さいか比較するときの係数) = 1.500000",
        "MaxJudgeCountOfCurrentFB(電流FB波高小カウント最大数) = 5",
        "MaxMeasureCount(調整ループカウント最大数) = 10",
        "VibrationCheckValue(共振判定用定数) = 1.500000",
        "確認OKでした.",
    };
    // The check's own lines: those between its call line and its verdict that are neither a key's read
    // nor a call of the NC interface.
    std::vector<std::string> check;
    bool inside = false;
    for (const std::string& line : viewer->lines()) {
        const std::string text = platform::codec::to_utf8(line);
        if (text == expected.front()) inside = true;
        if (inside && text.find(" [MsigGain] ") == std::string::npos && text.rfind("CKVTIF::", 0) != 0)
            check.push_back(text);
        if (inside && text == expected.back()) break;
    }
    EXPECT_EQ(check, expected) << log();
}

INSTANTIATE_TEST_SUITE_P(Given, AmplitudeSearchSettings,
                         ::testing::Values(SearchCase{
                             "EverySetting", kLimited, 7,
                             "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=5\r\nMaxMeasureCount=10\r\n"
                             "VibrationCheckValue=1.5\r\n",
                             0, 1}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// With the slave-data flag the amounts are reckoned with the tandem partner's gain and constants. An
// axis without a partner (X of the default machine) is reckoned with its own, and the log says so
// rather than passing over it.
class AmplitudeSearchOfSlaveData : public AmplitudeSearch {};

TEST_P(AmplitudeSearchOfSlaveData, SaysWhenTheAxisHasNoPartnerToTakeTheDataOf) {
    search.m_nSlaveData = 1;
    // The partner's sampled data that the flag asks for are not there to fetch.
    EXPECT_EQ(search.Run(), kFetchFailed) << log();
    // A trial that fails closes its call lines as one that succeeds does.
    EXPECT_EQ(unclosed_calls(viewer->records), "") << log();
    int warnings = 0;
    for (const pftest::Record& r : viewer->records) {
        if (r.kind == framework::kRecordLine && r.level() == 2 &&
            platform::codec::to_utf8(r.text()) == "タンデム軸の相手軸がありません.この軸の値で計算します.") {
            ++warnings;
        }
    }
    // Once for VGN1 and once for the conversion constants.
    EXPECT_EQ(warnings, 2) << log();
}

INSTANTIATE_TEST_SUITE_P(Given, AmplitudeSearchOfSlaveData,
                         ::testing::Values(SearchCase{"NoPartner", 0, 0,
                                                      "CoefficientOfCurrentFB=1.5\r\nMaxJudgeCountOfCurrentFB=1\r\n"
                                                      "MaxMeasureCount=1\r\n",
                                                      0, 1}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
