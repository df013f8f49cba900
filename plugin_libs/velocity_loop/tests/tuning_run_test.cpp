// plugin_libs/velocity_loop/tests/tuning_run_test.cpp
// A SpeedGain run of the default machine's X axis through the real NC
// interface library on the simulated NC, set up as the plug-in frame sets it
// up: the amplitude search, the velocity-loop tuning with its notches, and
// the position loop fixed and put back; then the runs that fail on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "graph/draw_graph.h"
#include "ncwire/nc_item_numbers.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/tests/viewer_capture.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugin_libs/velocity_loop/notch_tables.h"
#include "plugin_libs/velocity_loop/tuning_run.h"

namespace {

using namespace speedgain;

constexpr char kSettings[] =
    "[MsigGain]\r\nDeltaMSignalGain=10\r\nInitialMSignalGain=10\r\nCoefficientOfCurrentFB=0.1\r\n"
    "MaxJudgeCountOfCurrentFB=5\r\nMaxMeasureCount=10\r\nBorderValue=0.1\r\n"
    "[SpeedGain]\r\nGainMarginReference=6\r\nPhaseMarginReference=40\r\nPeakLimit=-6\r\n";
constexpr int kRequiredCurrentPP = 80;  // % of the rated current, peak to peak
constexpr int kResonanceHz = 650;       // the X axis's mechanics (sim/ncsim.ini)
constexpr int kAnswerYes = IDYES;

class SpeedGainRun : public freqrsps_test::WrapperOnTheNc {
protected:
    SpeedGainRun() : WrapperOnTheNc(kvtif_testing::machine()) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + kSettings; }
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        framework::LogViewer().Find();
        ASSERT_EQ(before.LoadFromNc(all_names()), 1);
        prepare(run);
    }
    void TearDown() override {
        viewer.reset();
        framework::LogViewer().Find();
        WrapperOnTheNc::TearDown();
    }
    // What the plug-in frame copies into the run block for the X axis.
    static void prepare(TuningRun& r) {
        r.m_nSystem = 0;
        r.m_nAxis = 0;
        double k = 0.0;
        ASSERT_EQ(freqrsps::GetVelocityConversionConst(0, 0, &k), 1);
        for (CTuning* t : {static_cast<CTuning*>(&r.m_MsigTuning), static_cast<CTuning*>(&r.m_VelocityTuning)}) {
            t->m_nSystem = 0;
            t->m_nAxis = 0;
            t->m_strAxisName = "$1-X";
            t->m_nShowGraph = 0;
            t->m_nShowWarningDialog = 0;
        }
        r.m_MsigTuning.m_nMinAmplitude = kRequiredCurrentPP;
        CVelocityLoopTuning& v = r.m_VelocityTuning;
        v.m_dBandMin = 10.0;
        v.m_dBandMax = 2250.0;
        v.m_FreqRsps.SetFrequencyBand(v.m_dBandMin, v.m_dBandMax);
        v.m_FreqRsps.SetVelocityConversionConst(k);
        v.m_FreqRsps.SetSamplingNumber(2048);
        v.m_aOverlapBands = {{120.0, 299.0}};
        v.m_dAntiResonanceThreshold = -15.0;
        v.m_dShallowMin = 120.0;
        v.m_dShallowLimit = 60.0;
        v.m_nTableRange = 4;
        v.m_dFrequencyCoefficient = 1.35;
        v.m_nDepthStep = -1;
        v.m_aDepthBands = {{300.0, 899.0}, {900.0, 2250.0}};
        v.m_anBandDepthAddition[0] = -1;
        v.m_anBandDepthAddition[1] = 4;
        const double limits[8] = {60.0, 80.0, -1.0, 60.0, 80.0, -1.0, 120.0, -1.0};
        for (int i = 0; i < 8; ++i) v.m_adResponseBandLimit[i] = limits[i];
        v.m_nTuningLevel = 5;  // standard mode 3: no limit on the response band
        v.m_nShortMode = 0;
        v.m_dPeakFrequencyFloor = 200.0;
        v.m_dPeakHeightFloor = 5.0;
        v.m_nShallowDepth = 5;
        v.m_nBaseVgn1 = 180;
        v.m_dIncreaseRate = 1.0;
        v.m_nIncreaseOffset = 25;
        v.m_nDecreaseOffset = 10;
    }
    std::vector<int> position_loop() {
        return {servo("FFC"), servo("PGN1"), servo("PGN2"), servo("VQJC")};
    }
    // The servo parameter table's names, and those the tuning touches wherever the table has gaps.
    static CStringArray all_names() {
        CStringArray names;
        EXPECT_EQ(framework::Kvtif().GetParamNames(names), 0);
        for (const char* name : {"FFC", "PGN1", "PGN2", "VQJC", "VGN1", "VIA", "SSF2", "SSF6"}) add_name(names, name);
        for (const NotchFilter& f : kNotchFilters) add_name(names, f.pszFrequencyParam);
        return names;
    }
    static void add_name(CStringArray& names, const char* name) {
        for (int i = 0; i < names.GetSize(); ++i) {
            if (names[i] == name) return;
        }
        names.Add(name);
    }
    // Every servo parameter of every axis compared with the snapshot; the names of those that differ.
    std::string changed_parameters() {
        framework::CServoParamAry now;
        EXPECT_EQ(now.LoadFromNc(all_names()), 1);
        std::string out;
        for (int i = 0; i < before.GetSize() && i < now.GetSize(); ++i) {
            if (before[i] != now[i]) out += std::string(before[i].m_strName.GetString()) + " ";
        }
        return out;
    }
    // The frame's part after a failed run: every parameter back from the list taken before it.
    void restore_before_list() {
        for (int i = 0; i < before.GetSize(); ++i) before[i].WriteToNc();
    }
    std::string log() const {
        std::string out;
        for (const std::string& line : viewer->lines()) out += platform::codec::to_utf8(line) + "\n";
        return out;
    }

    std::unique_ptr<pftest::ViewerCapture> viewer = std::make_unique<pftest::ViewerCapture>();
    platform::message_box::ScopedResponder boxes;
    framework::CServoParamAry before;
    TuningRun run;
};

TEST_F(SpeedGainRun, TunesTheXAxisWithANotchAtItsResonanceAndPutsThePositionLoopBack) {
    boxes.responder.answer_with([](const platform::message_box::Box&) { return kAnswerYes; });
    CDrawGraph graphs;
    for (CTuning* t : {static_cast<CTuning*>(&run.m_MsigTuning), static_cast<CTuning*>(&run.m_VelocityTuning)}) {
        t->m_nShowGraph = 1;
        t->m_pDrawGraph = &graphs;
    }
    const int vgn1 = servo("VGN1");
    const std::vector<int> loop = position_loop();
    const int result = run.Run();
    ASSERT_EQ(result, 0) << log();

    // A notch within one table step of the resonance.
    int nearest = 100000;
    for (const NotchFilter& f : kNotchFilters) {
        const int hz = servo(f.pszFrequencyParam);
        if (hz != 0 && std::abs(hz - kResonanceHz) < std::abs(nearest - kResonanceHz)) nearest = hz;
    }
    const NotchLookup l = LookupNotchTable(kResonanceHz, 1);
    EXPECT_GE(nearest, l.nPrevious) << log();
    EXPECT_LE(nearest, l.nNext) << log();
    // VGN1 raised within its limits.
    int lower = 0, upper = 0;
    run.m_VelocityTuning.GetVgn1Limits(&lower, &upper);
    EXPECT_GT(servo("VGN1"), vgn1);
    EXPECT_LE(servo("VGN1"), upper);
    // A fresh measurement meets the references.
    CVelocityLoopTuning& v = run.m_VelocityTuning;
    CMatrix open(0, 0), closed(0, 0);
    ASSERT_EQ(v.m_FreqRsps.MeasureLoopResponse(&open, &closed), 0);
    CMatrix res(0, 0), anti(0, 0), gm(0, 0), pm(0, 0), cross(0, 0);
    v.m_FreqRsps.GetFeatures(&res, &anti, &gm, &pm, &cross);
    ASSERT_GT(gm.Col(), 0);
    ASSERT_GT(pm.Col(), 0);
    EXPECT_GE(gm[0][0], v.m_dGainMarginRef - 1.0);
    EXPECT_GE(pm[0][0], v.m_dPhaseMarginRef - 3.0);
    v.m_mResonances = res;
    CMatrix peak(3, 1);
    v.ExtractTargetPeak(&peak);
    EXPECT_LE(peak[1][0], v.m_dPeakLimit + 1.0);
    // The last response's Bode graphs and the text with the tuned parameters.
    ASSERT_EQ(graphs.GetGraphInfoSize(), 2);
    EXPECT_STREQ(graphs.GetGraphInfoPtr(0)->m_Title.GetText().GetString(), "Gain");
    EXPECT_EQ(graphs.GetGraphInfoPtr(1)->m_iGraphKind, 2);
    const std::string lines = freqrsps_test::result_lines(graphs);
    EXPECT_NE(lines.find("VGN1 : " + std::to_string(servo("VGN1")) + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("FHz1 : " + std::to_string(servo("FHz1")) + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Vib. Peak:\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Target Peak:"), std::string::npos) << lines;
    // The position loop as it was; only the velocity loop and the notches changed.
    EXPECT_EQ(position_loop(), loop);
    EXPECT_EQ(changed_parameters(), "VGN1 SSF2 FHz1 FHz2 ") << log();

    // The notch adjustment names its arguments under a call line of their own: the peak it
    // works on, then for the first candidate the frequency it sets, that peak's height and,
    // as the frequency the depth bands are chosen by, the peak's frequency.
    struct Line {
        int level;
        std::string text;
    };
    std::vector<Line> logged;
    for (const pftest::Record& r : viewer->records) {
        if (r.kind == framework::kRecordLine) logged.push_back({r.level(), platform::codec::to_utf8(r.text())});
    }
    const auto ends_with = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    // The value of an argument line (a result at level 1), which begins with its label up to "= ".
    const auto value_of = [](const Line& line, const std::string& label) {
        EXPECT_EQ(line.level, 1) << line.text;
        EXPECT_EQ(line.text.rfind(label, 0), 0u) << line.text;
        return line.text.substr(std::min(line.text.size(), label.size()));
    };
    std::size_t at = 0;
    while (at < logged.size() && !(logged[at].level == 0 && ends_with(logged[at].text, ")を調整"))) ++at;
    ASSERT_LT(at + 4, logged.size()) << "no notch was tried\n" << log();
    EXPECT_EQ(logged[at + 1].level, 0);
    EXPECT_EQ(logged[at + 1].text, "引数");
    value_of(logged[at + 2], "ノッチフィルタ設定前の共振ピーク値 = ");
    const std::string frequency = value_of(logged[at + 3], "ノッチフィルタ設定前の共振の周波数 = ");
    const std::string height = value_of(logged[at + 4], "ノッチフィルタ設定前の共振の波高   = ");
    while (at < logged.size() && !(logged[at].level == 0 && ends_with(logged[at].text, "を設定します."))) ++at;
    ASSERT_LT(at + 4, logged.size()) << log();
    const std::string call = logged[at].text;
    const std::size_t ni = call.rfind("に");
    ASSERT_NE(ni, std::string::npos) << call;
    const std::string candidate =
        call.substr(ni + std::string("に").size(),
                    call.size() - ni - std::string("に").size() - std::string("を設定します.").size());
    EXPECT_EQ(logged[at + 1].level, 0);
    EXPECT_EQ(logged[at + 1].text, "引数");
    EXPECT_EQ(value_of(logged[at + 2], "ノッチを設定する周波数 = "), candidate);
    EXPECT_EQ(value_of(logged[at + 3], "共振ピーク高さ         = "), height);
    EXPECT_EQ(value_of(logged[at + 4], "dObjectFreq            = "), frequency);
}

// What a fault run does at a status poll of the velocity-loop tuning's first
// measurement: the engine's callback is the hook. Band 0 samples for less
// than a poll period, so the second poll falls into band 1's sampling.
std::function<void()> g_atPoll;
int g_pollsLeft = 0;
int g_cancelAnswer = 0;
int poll_hook() {
    if (g_atPoll && --g_pollsLeft == 0) {
        auto action = std::move(g_atPoll);
        g_atPoll = nullptr;
        action();
    }
    return g_cancelAnswer;
}

struct FaultCase {
    const char* name;
    int poll;                             // the poll it comes at
    std::function<void(sim::Nc&)> fault;
    int cancelAnswer;
    const char* extraSettings;
    int answer;   // to the VGN1 limit's question
    int result;
};

class SpeedGainFaultRun : public SpeedGainRun, public ::testing::WithParamInterface<FaultCase> {
protected:
    std::string settings() const override { return SpeedGainRun::settings() + GetParam().extraSettings; }
};

TEST_P(SpeedGainFaultRun, EndsWithItsCodeAndLeavesNoParameterChanged) {
    const FaultCase& c = GetParam();
    boxes.responder.answer_with([&c](const platform::message_box::Box&) { return c.answer; });
    g_cancelAnswer = 0;
    g_pollsLeft = c.poll;
    g_atPoll = [this, &c] {
        g_cancelAnswer = c.cancelAnswer;
        if (c.fault) c.fault(nc);
    };
    run.m_VelocityTuning.m_FreqRsps.SetCancelCallback(&poll_hook);
    const std::vector<int> loop = position_loop();
    EXPECT_EQ(run.Run(), c.result) << log();
    g_atPoll = nullptr;
    nc.set_emergency_stop(false);
    nc.clear_faults();
    // The run block put the position loop back itself.
    EXPECT_EQ(position_loop(), loop);
    // The frame's part: everything else from the list taken before the run.
    restore_before_list();
    EXPECT_EQ(changed_parameters(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpeedGainFaultRun,
    ::testing::Values(
        FaultCase{"EmergencyStopWhileSampling", 2, [](sim::Nc& nc) { nc.set_emergency_stop(true); }, 0, "",
                  kAnswerYes, freqrsps::kNcBusy},
        // Between the bands: the next excitation meets the emergency stop (the library's -2).
        FaultCase{"EmergencyStopBetweenBands", 1, [](sim::Nc& nc) { nc.set_emergency_stop(true); }, 0, "",
                  kAnswerYes, -2},
        FaultCase{"ResetWhileSampling", 2, [](sim::Nc& nc) { nc.reset(); }, 0, "", kAnswerYes, freqrsps::kSamplingFailed},
        FaultCase{"RefusedWrite", 1,
                  [](sim::Nc& nc) {
                      sim::Fault f;
                      f.kind = sim::Fault::Kind::refuse_write;
                      f.item = nc_item::kServoParameter;
                      f.code = -1;
                      nc.inject(f);
                  },
                  0, "", kAnswerYes, -1},
        // Band 0 has ended by the first poll: the fetch of its data is what fails. The
        // notch step decides only on fresh responses, so the run ends there.
        FaultCase{"FetchFails", 1,
                  [](sim::Nc& nc) {
                      sim::Fault f;
                      f.kind = sim::Fault::Kind::time_out;
                      f.code = static_cast<std::int32_t>(0x82020014);
                      nc.inject(f);
                  },
                  0, "", kAnswerYes, freqrsps::kFetchFailed},
        FaultCase{"Cancel", 1, nullptr, 1, "", kAnswerYes, freqrsps::kCancelled},
        FaultCase{"NoAtTheUpperLimit", 1, nullptr, 0, "VELOCITYLOOPTUNING_VGN1_MAX=200\r\n", IDNO, kTooHigh}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A gain step run on features set by hand: with nothing changed since the last response the step
// measures nothing and decides on what it holds.
struct GainStepProbe : CVelocityLoopTuning {
    using CVelocityLoopTuning::GainIncreaseStep;
};

// The three checks of a gain-increase step, in the order they are made: the resonance peak, the
// gain margin, the phase margin. A step logs each check it passes, up to the one that ends the phase.
TEST_F(SpeedGainRun, AnIncreaseStepLogsEveryCheckItPassesInOrder) {
    boxes.responder.answer_with([](const platform::message_box::Box&) { return kAnswerYes; });
    const struct {
        double peak, gm, pm;
        int done;
        std::vector<std::string> checks;
    } cases[] = {
        {-12.0,
         10.0,
         50.0,
         0,
         {"共振ピーク(=-12.00)が上限値(=-6)未満です.", "ゲイン余裕(=10.00)が下限値(=6)以上です.",
          "位相余裕(=50.00)が下限値(=40)以上です."}},
        {-12.0,
         10.0,
         35.0,
         1,
         {"共振ピーク(=-12.00)が上限値(=-6)未満です.", "ゲイン余裕(=10.00)が下限値(=6)以上です.",
          "位相余裕(=35.00)が下限値(=40)未満です. ゲイン増加フェーズは終了です."}},
        {-12.0,
         6.0,
         50.0,
         1,
         {"共振ピーク(=-12.00)が上限値(=-6)未満です.",
          "ゲイン余裕(= 6.00)が下限値(=6)未満です. ゲイン増加フェーズは終了です."}},
        {-5.0, 10.0, 50.0, 1, {"共振ピーク(=-5.00)が上限値(=-6)以上です. ゲイン増加フェーズは終了です."}},
    };
    for (const auto& c : cases) {
        GainStepProbe step;
        step.m_nSystem = 0;
        step.m_nAxis = 0;
        step.m_nBaseVgn1 = 180;
        step.m_nVgn1 = servo("VGN1");
        step.m_dPeakLimit = -6.0;
        step.m_dGainMarginRef = 6.0;
        step.m_dPhaseMarginRef = 40.0;
        step.m_dIncreaseRate = 1.0;
        step.m_nIncreaseOffset = 1;
        step.m_dPeakFrequencyFloor = 200.0;
        step.m_dPeakHeightFloor = 5.0;
        step.m_nChanged = 0;
        CString resonance;
        resonance.Format("400; %f; 20", c.peak);
        step.m_mResonances = CMatrix(resonance);
        step.m_mGainMargins = CMatrix(std::to_string(c.gm).c_str());
        step.m_mPhaseMargins = CMatrix(std::to_string(c.pm).c_str());
        const std::size_t first = viewer->records.size();
        int done = 0, atLimit = 0;
        EXPECT_EQ(step.GainIncreaseStep(1, &done, &atLimit), 0) << log();
        EXPECT_EQ(done, c.done) << c.pm;
        std::vector<std::string> checks;
        for (std::size_t i = first; i < viewer->records.size(); ++i) {
            const pftest::Record& r = viewer->records[i];
            if (r.kind != framework::kRecordLine || r.level() == 0) continue;
            const std::string text = platform::codec::to_utf8(r.text());
            for (const char* head : {"共振ピーク(=", "ゲイン余裕(=", "位相余裕(="}) {
                if (text.rfind(head, 0) == 0) checks.push_back(text);
            }
        }
        EXPECT_EQ(checks, c.checks) << log();
    }
}

// The engine's smallest amplitude comes from the amplitude search's VelocityFB_PP and [MsigGain]
// BorderValue: a settings check without either says which one it misses.
TEST_F(SpeedGainRun, ASettingsCheckWithoutTheMinimumAmplitudesInputsNamesTheMissingOne) {
    const struct { bool pp, border; } cases[] = {{false, true}, {true, false}, {false, false}};
    const std::string ini = kvtif_testing::kvt_ini();
    for (const auto& c : cases) {
        WritePrivateProfileString("MSignalAmplitude", "Axis0", "200000", ini.c_str());
        WritePrivateProfileString("VelocityFB_PP", "Axis0", c.pp ? "200000" : nullptr, ini.c_str());
        WritePrivateProfileString("MsigGain", "BorderValue", c.border ? "0.1" : nullptr, ini.c_str());
        const std::size_t first = viewer->records.size();
        EXPECT_EQ(run.m_VelocityTuning.Run(), kVelocitySettingsFailed) << log();
        std::vector<std::string> errors;
        for (std::size_t i = first; i < viewer->records.size(); ++i) {
            const pftest::Record& r = viewer->records[i];
            if (r.kind == framework::kRecordLine && r.level() == 3)
                errors.push_back(platform::codec::to_utf8(r.text()));
        }
        const auto names = [&errors](const char* key) {
            return std::any_of(errors.begin(), errors.end(), [key](const std::string& e) {
                return e.rfind(key, 0) == 0 && e.find("がKVT.iniに存在しません.") != std::string::npos;
            });
        };
        EXPECT_EQ(names("VelocityFB_PP("), !c.pp) << "pp " << c.pp << " border " << c.border << "\n" << log();
        EXPECT_EQ(names("BorderValue("), !c.border) << "pp " << c.pp << " border " << c.border << "\n" << log();
        EXPECT_EQ(errors.empty() ? "" : errors.back(), "確認NGでした.");
    }
}

TEST_F(SpeedGainRun, ARefusedRestoreKeepsItsValueForTheNextTryAndFailsTheRun) {
    const std::vector<int> loop = position_loop();
    ASSERT_EQ(run.SetFixedPositionLoop(), 1);
    EXPECT_EQ(position_loop(), (std::vector<int>{0, 15, 40, 90}));
    sim::Fault f;
    f.kind = sim::Fault::Kind::refuse_write;
    f.item = nc_item::kServoParameter;
    f.code = -1;
    nc.inject(f);
    // The first write back (PGN1; FFC was 0 already) is refused; the others still go back.
    EXPECT_EQ(run.RestorePositionLoop(), 0);
    std::vector<int> now = position_loop();
    EXPECT_NE(now, loop);
    EXPECT_EQ(now[2], loop[2]);
    EXPECT_EQ(now[3], loop[3]);
    EXPECT_EQ(run.RestorePositionLoop(), 1);
    EXPECT_EQ(position_loop(), loop);
}

TEST_F(SpeedGainRun, ANotchAboveTheDrivesRangeStopsTheTuningBeforeItMeasures) {
    for (const char* section : {"MSignalAmplitude", "VelocityFB_PP"}) {
        WritePrivateProfileString(section, "Axis0", "200000", kvtif_testing::kvt_ini().c_str());
    }
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "FHz1", 2300), 0);
    const int vgn1 = servo("VGN1");
    EXPECT_EQ(run.m_VelocityTuning.Run(), kNcValueOutOfRange) << log();
    EXPECT_EQ(servo("FHz1"), 2300);
    EXPECT_EQ(servo("VGN1"), vgn1);
    EXPECT_EQ(nc.runs_started(1), 0);
}

class TandemRun : public freqrsps_test::WrapperOnTheNc {
protected:
    TandemRun() : WrapperOnTheNc(freqrsps_test::tandem_machine()) {}
    std::vector<int> position_loop(int axis) {
        return {servo("FFC", axis), servo("PGN1", axis), servo("PGN2", axis), servo("VQJC", axis)};
    }
    static constexpr int kY = 1, kV = 3;
};

TEST_F(TandemRun, ThePositionLoopOfBothAxesOfAPairIsFixedAndPutBack) {
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, kV, "PGN1", 30), 0);
    const std::vector<int> y = position_loop(kY), v = position_loop(kV);
    TuningRun run;
    run.m_nSystem = 0;
    run.m_nAxis = kY;
    ASSERT_EQ(run.SetFixedPositionLoop(), 1);
    EXPECT_EQ(position_loop(kY), (std::vector<int>{0, 15, 40, 90}));
    EXPECT_EQ(position_loop(kV), (std::vector<int>{0, 15, 40, 90}));
    ASSERT_EQ(run.RestorePositionLoop(), 1);
    EXPECT_EQ(position_loop(kY), y);
    EXPECT_EQ(position_loop(kV), v);
}

}  // namespace
