// Runs of the RampTune wizard that fail or are cancelled part way, driven
// headless on the simulated NC: each ends with every parameter the NC keeps
// as it was before the wizard opened; settings the tuning cannot use end the
// run with 259 before anything reaches the NC.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "platform/clock.h"
#include "plugin_framework/program_files.h"
#include "plugins/ramptune/acceleration_tuning.h"
#include "wizard_fixture.h"

namespace {

using ramptest::WizardOnTheNc;

constexpr int kRefused = -2;
constexpr std::int32_t kTimeOut = static_cast<std::int32_t>(0x82020014u);
constexpr long kIntoSampling = sim::kTicksPerSecond * 6 / 10;  // past the positioning, into the sampled run

enum class Fault { RefusedFirstWrite, EmergencyStop, Reset, ProgramAreaFull, CancelDuringSampling };

// X and then Y to the target current on their rapid traverse; the second
// target's run fails after the first target's time constant was changed.
class TwoRapidTargets : public WizardOnTheNc {
protected:
    TwoRapidTargets()
        : WizardOnTheNc("[GenerateAcceleration_Project]\r\nProject=Ramp1\r\n"
                        "[GenerateAcceleration_Axis]\r\nAxisState0=1\r\nAxisState1=1\r\n"
                        "[GenerateAcceleration_Adjust]\r\nAdjustBasis0=1\r\nAdjustBasis1=1\r\n") {}
};
class SecondTargetFails : public TwoRapidTargets, public ::testing::WithParamInterface<Fault> {};

TEST_P(SecondTargetFails, EndsTheWizardWithEveryParameterAsBefore) {
    const std::string before = parameter_snapshot();
    const int xBefore = Nc("AFTER_INTERP_G0_TIME_CONST1", 0);
    StartRun();
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    ASSERT_NE(Nc("AFTER_INTERP_G0_TIME_CONST1", 0), xBefore) << "the first target was tuned";
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), 2) << "the second target's programs";
    std::optional<kvtif_testing::WhenOnClock> cancel;
    switch (GetParam()) {
    case Fault::RefusedFirstWrite: nc.inject(sim::ParameterFault{"G0tL", kRefused, 1, 1, 0}); break;
    case Fault::EmergencyStop: nc.emergency_stop_after_start(kIntoSampling); break;
    case Fault::Reset: nc.reset_after_start(kIntoSampling); break;
    case Fault::ProgramAreaFull: nc.set_program_area_full(true); break;
    case Fault::CancelDuringSampling:
        cancel.emplace(clock, kvtif_testing::into_run(nc, kIntoSampling), [] { framework::Kvtif().RepCanceled(); });
        break;
    }
    ASSERT_TRUE(driver.next()) << driver.failure();
    WaitForRunEnd();
    cancel.reset();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), IDCANCEL);
    EXPECT_TRUE(ShownTuningError()) << Boxes();
    nc.set_emergency_stop(false);
    nc.set_program_area_full(false);
    EXPECT_EQ(parameter_snapshot(), before);
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    static const char* const kNames[] = {"RefusedFirstWrite", "EmergencyStop", "Reset", "ProgramAreaFull",
                                         "CancelDuringSampling"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, SecondTargetFails,
                         ::testing::Values(Fault::RefusedFirstWrite, Fault::EmergencyStop, Fault::Reset,
                                           Fault::ProgramAreaFull, Fault::CancelDuringSampling),
                         FaultName);

// Y's measuring program has lost its "(smptime=" line: its program page shows
// it empty, and its run refuses to sample for X's length, which the sheet
// held from the target before, before anything reaches the NC.
TEST_F(TwoRapidTargets, AProgramWithoutItsSamplingLineIsNotShownAndItsRunRefused) {
    const CString program = framework::FindKindFolder(m_strProject + "/$1-Y/", "TimeConstant") + "G0a.eia";
    CString text;
    ASSERT_EQ(framework::ReadProgramText(program, text), 1);
    text = text.Mid(text.Find("\r\n") + 2);
    ASSERT_NE(framework::SaveProgramText(text, program), 0);
    const std::string before = parameter_snapshot();
    StartRun();
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), 2) << "the second target's programs";
    const UINT measuring = ramptune::AccelProgramSet().slots[2].pageEdit;  // G0a
    EXPECT_EQ(sheet.m_ProgramPage.Controls().GetText(measuring), "");
    const long long runs = nc.runs_started(1);
    ASSERT_TRUE(driver.next()) << driver.failure();
    WaitForRunEnd();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_NE(Boxes().find("(00000103)"), std::string::npos) << Boxes();
    EXPECT_EQ(nc.runs_started(1), runs);
    EXPECT_EQ(parameter_snapshot(), before) << "X's tuning put back, Y untouched";
}

// Why a run that the NC did not take to its end stopped is said in the error
// box beside the code, and the parameters go back as after any failure.
class RunNotTakenToItsEnd : public WizardOnTheNc {
protected:
    // The first target's job run to its failure: the one box shown, the
    // execution page's error.
    std::string ErrorBox() {
        StartRun();
        WaitForRunEnd();
        EXPECT_TRUE(sheet.IsEnded());
        const std::vector<std::string> boxes = driver.box_texts();
        EXPECT_EQ(boxes.size(), 1u) << Boxes();
        const std::string box = boxes.empty() ? std::string() : boxes.front();
        EXPECT_EQ(box.rfind(ramptest::kTuningErrorText, 0), 0u) << box;
        return box;
    }
};

TEST_F(RunNotTakenToItsEnd, AnNcAlarmIsNamedWithItsText) {
    // The feed of X's measuring move taken to 0 on the program's second line.
    const CString program = framework::FindKindFolder(m_strProject + "/$1-X/", "TimeConstant") + "G0a.eia";
    CString text;
    ASSERT_EQ(framework::ReadProgramText(program, text), 1);
    const int secondLine = text.Find("\r\n") + 2;
    text = text.Left(secondLine) + "G91G01X1.F0.\r\n" + text.Mid(secondLine);
    ASSERT_NE(framework::SaveProgramText(text, program), 0);
    const std::string before = parameter_snapshot();
    const std::string box = ErrorBox();
    EXPECT_NE(box.find("運転がNCのｱﾗｰﾑで停止しました｡\n2行目: 送り速度の指令がありません\n"), std::string::npos) << box;
    nc.reset();
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(RunNotTakenToItsEnd, ACycleStartThatNeverComesIsSaidToHaveTimedOut) {
    nc.set_auto_operator(false);
    const std::string before = parameter_snapshot();
    const std::string box = ErrorBox();
    EXPECT_NE(box.find("ｻｲｸﾙｽﾀｰﾄが5分以内に押されませんでした(ﾀｲﾑｱｳﾄ)｡"), std::string::npos) << box;
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The confirmation boxes of every step, on the worker thread.
class Confirmed : public WizardOnTheNc {
protected:
    Confirmed() : WizardOnTheNc(ramptest::XRapidToTarget("", "[CommonSetting]\r\nShowWarningDialog=1\r\n")) {}
    static bool IsConfirmation(const platform::message_box::Box& box) {
        return box.text.find("TimeConstatn1 : ") != std::string::npos;
    }
};

TEST_F(Confirmed, ACancelledConfirmationPutsTheWrittenTimeConstantsBack) {
    const std::string before = parameter_snapshot();
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        return IsConfirmation(box) ? IDCANCEL : platform::message_box::default_answer(box.style);
    });
    StartRun();
    WaitForRunEnd();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_NE(Boxes().find("(00000203)"), std::string::npos) << "515, shown as the run's code: " << Boxes();
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(Confirmed, ACancelWhileTheConfirmationIsOpenPutsTheTimeConstantsBack) {
    const std::string before = parameter_snapshot();
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        if (IsConfirmation(box)) framework::Kvtif().RepCanceled();
        return platform::message_box::default_answer(box.style);
    });
    StartRun();
    WaitForRunEnd();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(parameter_snapshot(), before);
}

// A run that has ended well, then the wizard cancelled before its last page:
// nothing of the tuning stays.
TEST_F(Confirmed, CancellingAfterTheLastMeasurementPutsTheTimeConstantsBack) {
    const std::string before = parameter_snapshot();
    StartRun();
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    ASSERT_NE(parameter_snapshot(), before) << "the run changed the time constant";
    driver.answer(IDOK);  // "end the tuning?"
    ASSERT_TRUE(driver.cancel()) << driver.failure();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(parameter_snapshot(), before);
}

// A time constant whose read failed when the wizard kept them has no value
// to go back to: the restore leaves it alone instead of writing 0.
TEST_F(WizardOnTheNc, ATimeConstantWhoseReadFailedIsNeverWrittenBack) {
    const std::string before = parameter_snapshot();
    ASSERT_EQ(sheet.Setup(), 1);
    sheet.m_aTarget[0].m_nSelected = 1;
    // The first read of the rapid S-curve filter before interpolation: X's last list.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kG0SoftFilter, kTimeOut, 1});
    sheet.m_TimeConstants.KeepBefore(3);
    EXPECT_FALSE(sheet.m_TimeConstants.WasRead(7, 0));
    EXPECT_TRUE(sheet.m_TimeConstants.WasRead(7, 1));
    sheet.RestoreTimeConstants();
    EXPECT_EQ(parameter_snapshot(), before);
}

// Settings of KVT.ini that the tuning cannot use: the run ends with 259 and
// nothing reaches the NC.
struct Setting {
    const char* name;
    const char* adjustKeys;  // of the adjustment section
    const char* sections;    // further sections
};

std::string SettingName(const ::testing::TestParamInfo<Setting>& info) { return info.param.name; }

class BadSetting : public WizardOnTheNc, public ::testing::WithParamInterface<Setting> {
protected:
    BadSetting() : WizardOnTheNc(ramptest::XRapidToTarget(GetParam().adjustKeys, GetParam().sections)) {}
};

TEST_P(BadSetting, EndsTheRunWith259AndWritesNothing) {
    const std::string before = parameter_snapshot();
    const long long runs = nc.runs_started(1);
    StartRun();
    WaitForRunEnd();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_NE(Boxes().find("(00000103)"), std::string::npos) << Boxes();
    EXPECT_EQ(nc.runs_started(1), runs);
    EXPECT_EQ(parameter_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    KvtIni, BadSetting,
    ::testing::Values(Setting{"IncreaseStepAbc", "", "[GenerateAcceleration]\r\nTimeConst1TuningParameter1=abc\r\n"},
                      Setting{"DecreaseStep0", "", "[GenerateAcceleration]\r\nTimeConst1TuningParameter2=0\r\n"},
                      Setting{"FactorAbc", "", "[GenerateAcceleration]\r\nTimeConstCoe=abc\r\n"},
                      Setting{"Factor0", "", "[GenerateAcceleration]\r\nTimeConstCoe=0\r\n"},
                      Setting{"TargetAbc", "TimeConst1_Current0=abc\r\n", ""},
                      Setting{"Target0", "TimeConst1_Current0=0\r\n", ""},
                      Setting{"Basis2", "AdjustBasis0=2\r\n", ""},
                      Setting{"SCurveRatio0", "SetTimeConst2_Current0=1\r\nTimeConst2_Current0=0\r\n", ""},
                      Setting{"DroopWidthAbc", "", "[GraphSetting]\r\nDroop_Return_Width=abc\r\n"},
                      Setting{"FontHeight0", "", "[GraphSetting]\r\nFontHeight=0\r\n"}),
    SettingName);

}  // namespace
