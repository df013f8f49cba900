// The Roundness plug-in's whole flow on the simulated NC: its settings, the
// condition dialog, the measurement and its circle, and the runs the NC, the
// link or the operator break off, each with every NC parameter as before,
// nothing saved and no program left on the NC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_libs/measurement/mes_sampling_info.h"
#include "roundness_fixture.h"

namespace {

using platform::uikit::Driver;
using roundness_test::RoundnessOnSimulatedNc;

// Drives the plug-in against a simulated NC and checks the drawn circle, the message boxes, the
// stored settings and what is left on the NC. RunModal returns only once the sheet has closed, so
// a test queues its dialog and wizard answers beforehand and checks the outcome afterwards. SetUp
// stores a 20 mm radius and a scale of 3.000000e-06; finding that same text after a failed run is
// the sign that no new scale was stored. The last test opens the condition dialog alone, without
// an NC.
constexpr int kCommandEntry = 1;
// At F1000 the 20 mm approach takes 1.2 s and a turn of about 125.7 mm another 7.5 s, so 3 s falls
// well between the two ends of the first turn.
constexpr long kIntoRun = sim::kTicksPerSecond * 3;  // inside the first turn

TEST_F(RoundnessOnSimulatedNc, TwoTurnsOfTheCommandGiveTheFilteredRadiusAndSaveTheConditionsAndScale) {
    ChooseConditions(kCommandEntry);
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    ASSERT_EQ(sheet.ExecutePage().IsDone(), 1);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    // Compared with the reference rather than with 20 mm, because the NC's moving-average filters
    // shrink the commanded circle. The tolerance is 0.1 um in metres.
    EXPECT_NEAR(MeasuredRadius(), roundness_test::ReadReference(COMMAND_RADIUS_REFERENCE, "radius_m"), 0.1e-6);
    const CGraphInfo* region = Region();
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->m_iGraphType, graph::kGraphCircle);
    EXPECT_DOUBLE_EQ(region->m_stCircleData.m_dRefRadius, 0.020);
    EXPECT_DOUBLE_EQ(region->m_stCircleData.m_dFeed, 1000.0);
    // A cycle of 4 is about 7.1 ms, or some 1060 samples a turn. The limits 135 degrees in from
    // both ends leave about 1.25 of the two turns, roughly 1300 points.
    EXPECT_GT(region->m_GraphData.GetAt(0).GetDPointArraySize(), 1000) << "one point per sample of the circle";
    // The conditions as the dialog closed, the scale the drawing used.
    EXPECT_EQ(Setting("CircleError_Pre", "Axis1"), "0");
    EXPECT_EQ(Setting("CircleError_Pre", "Axis2"), "1");
    // The dialog's entry 1 is stored as the data type's code, not as the list index: 33 is the
    // position command, 32 the feedback used as default.
    EXPECT_EQ(Setting("CircleError", "SmpDataCH1"), "33");
    EXPECT_EQ(Setting("CircleError", "SamplingCycle"), "4");
    EXPECT_EQ(Setting("CircleError", "AutoRadius"), "1");
    CString expected;
    // The settings are compared as text, so this format has to match the one in SaveResults.
    expected.Format("%e", region->m_stCircleData.m_dCircleScale);
    EXPECT_EQ(Setting("CircleError", "Scale"), expected.GetString());
    EXPECT_EQ(user_programs(), programs_before);
}

TEST_F(RoundnessOnSimulatedNc, InInchModeTheSetRadiusIsInInches) {
    framework::CKvtIniAccessor("ProbeHub.ini").WriteString("ProbeHub_Pre", "NCInch", "1");
    // About 20 mm, so the set radius still fits the metric circle program that SetUp wrote. Both
    // values must be in the file before RunModal loads the settings.
    framework::CKvtIniAccessor("ProbeHub.ini").WriteString("CircleError_Pre", "Radius", "0.787402");
    ChooseConditions(kCommandEntry);
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    ASSERT_NE(Region(), nullptr);
    EXPECT_NEAR(Region()->m_stCircleData.m_dRefRadius, 0.787402 * 0.0254, 1e-12) << "inches in metres";
}

TEST_F(RoundnessOnSimulatedNc, OneTurnHasNoCompleteCircleAndSavesNoScale) {
    WriteProgram(1);
    ChooseConditions(kCommandEntry);
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    // The first line is text 1016, which the sheet's kOwnResults ties to kNoCompleteCircle.
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"円弧形状誤差測定ﾃﾞｰﾀが異常です。\n(00070001)"}));
    EXPECT_EQ(Setting("CircleError", "Scale"), "3.000000e-06");
}

TEST_F(RoundnessOnSimulatedNc, WithoutASetRadiusTheMeasurementRefusesToStart) {
    framework::CKvtIniAccessor("ProbeHub.ini").WriteString("CircleError_Pre", "Radius", "0.000000");
    ChooseConditions(kCommandEntry);
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"測定中に何らかの異常が発生しました｡\n測定を中止します｡\n(00000103)"}));
    // No run started shows that the refusal came before the NC was set moving, not partway through
    // the program.
    EXPECT_EQ(nc.runs_started(1), 0);
}

TEST_F(RoundnessOnSimulatedNc, MissingSettingsCompleteThemselves) {
    kvtif_testing::write_file(settings.string(), "");
    // Init runs alone, without dialog or measurement, so the keys found below were written by
    // loading and not by a later save.
    ASSERT_EQ(sheet.Init(), 1);
    // Scale appears as 0.000000 here, the form of a stored default, not the %e form SaveResults
    // writes after a run.
    measure_test::ExpectSettings({{"ProbeHub_Pre", "NCInch", "0"},
                                  {"CircleError_Pre", "AutoScale", "1"},
                                  {"CircleError_Pre", "Axis1", "0"},
                                  {"CircleError_Pre", "Axis2", "1"},
                                  {"CircleError_Pre", "Velocity", "0.000000"},
                                  {"CircleError_Pre", "Radius", "0.000000"},
                                  {"CircleError", "Scale", "0.000000"},
                                  {"CircleError", "SamplingCycle", "1"},
                                  {"CircleError", "SmpDataCH1", "32"},
                                  {"CircleError", "CircleAngle", "30.000000"},
                                  {"CircleError", "AutoRadius", "1"}});
}

TEST_F(RoundnessOnSimulatedNc, TheSameAxisTwiceKeepsTheDialogOpen) {
    driver.on_modal(roundness::IDD_CONDITIONS, [](Driver& d) {
        // Entry 0 of the axis list is blank, so entry 1 is the first axis.
        EXPECT_TRUE(d.select(roundness::IDC_CH2_AXIS, 1));  // $1-X, as CH1
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.top()->IsEnded());
        EXPECT_EQ(d.box_texts().back(), "CH1とCH2の選択軸が同じです。\n違う軸を選択してください。");
        // OK was refused and the dialog is still open; without this cancel RunModal would not
        // return.
        EXPECT_TRUE(d.cancel());
    });
    EXPECT_EQ(sheet.RunModal(), kStoppedBeforeWizard);
}

TEST_F(RoundnessOnSimulatedNc, InManualDataInputModeTheDialogAsksForMemoryMode) {
    ExpectMemoryModeAsked(roundness::IDD_CONDITIONS, sheet);
}

TEST_F(RoundnessOnSimulatedNc, WithTheLinkDownAtTheStartNothingIsShownButTheConnectionError) {
    ExpectOnlyTheConnectionError(sheet);
}

// The NC gone 3 s into the circle (its process ended, as `tools/run --stop`
// ends it): the page and its one box say that the sampling was cut off because
// the NC stopped answering, the box with the route, that no parameter changed
// and to measure again once the NC is back; nothing is saved.
TEST_F(RoundnessOnSimulatedNc, AnNcGoneDuringTheCircleIsToldAsTheSamplingCutOff) {
    const std::string cutOff = "測定中にNCから応答がなくなったため､\nｻﾝﾌﾟﾘﾝｸﾞを中断し､測定を終了しました｡";
    const std::string measureAgain = "測定ではﾊﾟﾗﾒｰﾀを変更していません｡\nNCとの通信が戻ってから測定し直してください｡";
    const std::string before = parameter_snapshot();
    measure_test::NcGoneIntoRun gone(nc, server, routed_server.get(), socket, clock, std::chrono::seconds(3));
    std::string behind;
    // The page's status is read while the box is still up, which shows that both tell the same
    // story at the same moment. Returning the default answer then lets the flow go on.
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        behind = driver.utf8(measure::IDC_MES_STATUS);
        return platform::message_box::default_answer(box.style);
    });
    ChooseConditions(kCommandEntry);
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    EXPECT_TRUE(gone.Gone());
    ASSERT_EQ(driver.box_texts().size(), 1u);
    const std::string box = driver.box_texts()[0];
    // rfind from position 0 is a prefix test: the route that follows is left out of the
    // comparison.
    EXPECT_EQ(box.rfind(cutOff + "\n" + measureAgain + "\n経路: ", 0), 0u) << box;
    EXPECT_EQ(behind, cutOff);
    // Done although the sampling failed: the run has ended by itself, unlike one the operator
    // cancels.
    EXPECT_EQ(sheet.ExecutePage().IsDone(), 1);
    gone.Back();
    EXPECT_EQ(Setting("CircleError", "Scale"), "3.000000e-06") << "nothing saved";
    EXPECT_EQ(parameter_snapshot(), before);
}

using measure_test::FaultCase;

// Each FaultCase runs as a separate test with a freshly built fixture, so one fault cannot carry
// over into the next.
class BrokenMeasurement : public RoundnessOnSimulatedNc, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BrokenMeasurement, ShowsItsMessageAndLeavesTheNcAsBefore) {
    const std::string before = parameter_snapshot();
    measure_test::FaultRun run(GetParam().fault, nc, kIntoRun);
    // A fault can act at two points: here, once the dialog has closed but before the wizard, or in
    // DuringRun after the run has started.
    ChooseConditions(kCommandEntry, [&] { run.AfterConditions(); });
    FollowWizard([&](Driver& d) { run.DuringRun(d); });
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    run.Clear();
    EXPECT_EQ(driver.box_texts(), GetParam().boxes);
    // Only a cancelled run leaves 0, and with 0 ResultsToSave refuses to store the scale.
    EXPECT_EQ(sheet.ExecutePage().IsDone(), run.Cancels() ? 0 : 1);
    EXPECT_EQ(Setting("CircleError", "Scale"), "3.000000e-06") << "nothing saved";
    EXPECT_EQ(user_programs(), programs_before) << "a cancelled circle is removed from the NC";
    EXPECT_EQ(parameter_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenMeasurement, ::testing::ValuesIn(measure_test::kFaultCases),
                         measure_test::FaultCaseName);

}  // namespace

namespace {

// The dialog offers the axes of the first channel's part system only, and
// counts the axes of the part systems before it.
TEST(RoundnessConditions, OfferTheAxesOfTheFirstChannelsPartSystem) {
    framework::CAdjustInfoAry axes;
    axes.SetSize(5);
    const char* names[] = {"$1-X", "$1-Y", "$1-Z", "$2-X", "$2-Y"};
    for (int i = 0; i < 5; ++i) axes[i].m_strName = names[i];
    measure::CMesSamplingInfo conditions;
    conditions.m_aryItems.SetSize(2);
    measure::CSampItemInfo first = conditions.m_aryItems.GetAt(0), second = conditions.m_aryItems.GetAt(1);
    // Axis numbers count through the part systems: 3 is $2-X, the first axis after the three of
    // $1.
    first.m_iAxis = 3;
    first.m_iDataType = measure::kDataPositionCommand;
    second.m_iAxis = 4;
    conditions.m_aryItems.SetAt(0, first);
    conditions.m_aryItems.SetAt(1, second);
    conditions.m_iSmpCycle = 3;
    roundness::CMesCondSetDlg dialog;
    ASSERT_EQ(dialog.SetData(&axes, &conditions), 1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.GetAxisOffset(), 3);
    const CControlState& c = dialog.Controls();
    // Two axes and the blank entry. A list position is therefore the axis number less the offset
    // plus one: 3 - 3 + 1 = 1 for CH1 and 4 - 3 + 1 = 2 for CH2.
    ASSERT_EQ(c.GetCount(roundness::IDC_CH1_AXIS), 3);
    EXPECT_EQ(std::string(c.GetItemText(roundness::IDC_CH1_AXIS, 1).GetString()), "$2-X");
    EXPECT_EQ(std::string(c.GetItemText(roundness::IDC_CH1_AXIS, 2).GetString()), "$2-Y");
    EXPECT_EQ(c.GetCurSel(roundness::IDC_CH1_AXIS), 1);
    EXPECT_EQ(c.GetCurSel(roundness::IDC_CH2_AXIS), 2);
    EXPECT_EQ(driver.utf8(roundness::IDC_CH1_DATA), "位置指令");
    EXPECT_EQ(driver.utf8(roundness::IDC_CH2_DATA), "位置指令") << "CH2 follows CH1";
    EXPECT_FALSE(driver.enabled(roundness::IDC_CH2_DATA));
    // The cycle is shown in milliseconds: 3 times 1.7778 ms is 5.33, cut to one decimal.
    EXPECT_EQ(driver.utf8(roundness::IDC_SAMPLING_CYCLE), "5.3");
    EXPECT_TRUE(driver.enabled(IDOK));
    // An empty data choice leaves nothing to measure.
    EXPECT_TRUE(driver.select(roundness::IDC_CH1_DATA, 0));
    EXPECT_FALSE(driver.enabled(IDOK));
}

}  // namespace
