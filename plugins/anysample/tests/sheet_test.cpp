// The AnySample plug-in's whole flow on the simulated NC: a square run on X
// and Y drawn as its commanded and actual tracks, the conditions (both axes
// needed), and the runs the NC, the link or the operator break off, each with
// every NC parameter as before, nothing saved and no program left; the host
// hears that the measurement program is done with whatever the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "platform/uikit/driver.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugins/anysample/any_sample_sheet.h"
#include "plugins/anysample/mes_cond_set_dlg.h"
#include "plugin_libs/measurement/tests/measure_sim_fixture.h"
#include "plugin_libs/measurement/tests/measure_wizard_helpers.h"

namespace {

using platform::uikit::Driver;

// Runs the real sheet against a simulated NC and checks what it leaves behind: message boxes,
// saved settings, plots, NC programs and parameters. The fixture writes a settings file and a
// square program and opens a host window that counts the end message. Each flow registers its
// dialog and wizard steps with the driver before RunModal, because that call returns only when the
// flow is over. The host's message is posted, so a test has to pump the pending messages before it
// reads the counter.
constexpr long kIntoRun = sim::kTicksPerSecond * 2;  // on the square's first side

double ReadReference(const char* key) { return measure_test::ReadReference(SQUARE_REFERENCE, key); }

class AnySampleOnSimulatedNc : public measure_test::PluginOnSimulatedNc<framework::kPinAnySample> {
protected:
    void SetUp() override {
        PluginOnSimulatedNc::SetUp();
        // The stored range of -1 to 1 is far from the one a 20 mm square produces, so the tests
        // can tell from XMax whether a run has saved its range or left the file alone.
        kvtif_testing::write_file(settings.string(),
                                  "[ProbeHub_Pre]\r\nNCInch=0\r\n[AnySample_Pre]\r\nAxis1=0\r\nAxis2=1\r\n"
                                  "SendPrg=1\r\nAutoScale=1\r\n[AnySample]\r\nSamplingCycle=2\r\n"
                                  "XMin=-1.000000\r\nXMax=1.000000\r\nYMin=-1.000000\r\nYMax=1.000000\r\n");
        // Incremental moves (G91) bring the tool back to its starting corner. Four sides of 20 mm
        // at 1000 mm/min take 4.8 s at full feed, followed by a dwell of one second.
        kvtif_testing::write_file(program.string(),
                                  "(smptime=6)\r\nG91G94G61.1G49G40\r\nG01X20.F1000\r\nY20.\r\nX-20.\r\nY-20.\r\n"
                                  "G04X1.\r\nM30\r\n%");
        // Stands in for the host's main window under its title. Only the end message is counted;
        // every message is answered with 0.
        host = platform::window::create_window(
            [this](UINT m, WPARAM, LPARAM) {
                if (m == framework::Messages().measureProgramEnd) ++programEnds;
                return LRESULT{0};
            },
            framework::kMainWindowTitle);
    }
    void TearDown() override {
        // The window goes first, while the fixture its callback refers to is still whole.
        DestroyWindow(host);
        PluginOnSimulatedNc::TearDown();
    }

    std::string Setting(const char* section, const char* key) { return measure_test::LauncherSetting(section, key); }
    // Passes no choices of its own, so the axes and cycle preselected from the settings are what
    // gets confirmed. The optional callback lets a test step in after OK.
    void ChooseConditions(std::function<void()> afterOk = {}) {
        measure_test::ChooseConditions(driver, anysample::IDD_CONDITIONS, {}, std::move(afterOk));
    }
    // The end is judged by the fixture's own sheet, so a test that runs another sheet has to call
    // the helper directly. The target line is read here, through the driver, while the wizard is
    // there to be read.
    void FollowWizard(std::function<void(Driver&)> during = {}) {
        measure_test::FollowWizard(
            driver, [this] { return sheet.ExecutePage().IsDone() == 1; }, std::move(during),
            [this](Driver& d) { targetLine = d.utf8(measure::IDC_MES_TARGET_LIST); });
    }
    std::vector<tagDPOINT> Plot(int plot) const {
        std::vector<tagDPOINT> points;
        CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
        // Without a region the result is empty, so a caller's size check fails instead of a null
        // region being read. Plot 0 is the command, plot 1 the feedback.
        if (graphs.GetGraphInfoSize() < 1) return points;
        const CPlot& p = graphs.GetGraphInfoPtr(0)->m_GraphData.GetAt(plot);
        for (LONG i = 0; i < p.GetDPointArraySize(); ++i) points.push_back(p.GetDPointAryElementAt(i));
        return points;
    }

    HWND host = nullptr;
    int programEnds = 0;
    std::string targetLine;
    anysample::CAnySampleSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

// The distance of a point from the square's sides (mm).
double FromSquare(const tagDPOINT& p, double side) {
    // With a side of 20, the point (19, 5) lies inside and is min(1, 5) = 1 from the nearest side.
    // The point (23, 5) is outside in x only, which gives hypot(3, 0) = 3, and (23, 24) is outside
    // in both, which gives hypot(3, 4) = 5.
    const double dx = std::min(std::fabs(p.x), std::fabs(p.x - side));
    const double dy = std::min(std::fabs(p.y), std::fabs(p.y - side));
    // The micrometre of tolerance keeps a point that has just crossed a side in the inner case,
    // where the distance to that side is still what counts: x = 20.0005, y = 5 gives 0.0005.
    const bool onX = p.x >= -1e-3 && p.x <= side + 1e-3;
    const bool onY = p.y >= -1e-3 && p.y <= side + 1e-3;
    if (onX && onY) return std::min(dx, dy);
    return std::hypot(onX ? 0.0 : dx, onY ? 0.0 : dy);
}

TEST_F(AnySampleOnSimulatedNc, ASquaresCommandKeepsToItsSidesWithinOneMicrometre) {
    ChooseConditions();
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    ASSERT_EQ(sheet.ExecutePage().IsDone(), 1);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    EXPECT_EQ(targetLine, "$1-X, $1-Y軸");
    const double side = ReadReference("side_mm");
    const std::vector<tagDPOINT> command = Plot(0), feedback = Plot(1);
    // Stops here when there is no track, since the loop below would pass on an empty one.
    ASSERT_GT(command.size(), 1000u);
    double xMax = 0, yMax = 0;
    for (const tagDPOINT& p : command) {
        ASSERT_LT(FromSquare(p, side), 1e-3) << p.x << ", " << p.y;
        // The distance check alone would accept a track that never leaves its first corner, so the
        // largest coordinates must reach the far sides too.
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    EXPECT_NEAR(xMax, side, 1e-3) << "the whole square";
    EXPECT_NEAR(yMax, side, 1e-3);
    double lag = 0;
    // Both plots are built from the same matrix columns, so equal indices are the same sampling
    // instant and the distance between them is the following error.
    for (std::size_t i = 0; i < command.size(); ++i) lag = std::max(lag, std::hypot(command[i].x - feedback[i].x, command[i].y - feedback[i].y));
    EXPECT_GT(lag, 1e-3) << "the feedback follows the command behind it";
    // The range: the span and a tenth of it on either side, saved for the next run.
    for (const char* key : {"XMin", "YMin"}) EXPECT_NEAR(std::stod(Setting("AnySample", key)), ReadReference("range_min_mm"), 0.01) << key;
    // The tolerance is wider than the command's micrometre because the range also covers the
    // feedback.
    for (const char* key : {"XMax", "YMax"}) EXPECT_NEAR(std::stod(Setting("AnySample", key)), ReadReference("range_max_mm"), 0.01) << key;
    EXPECT_EQ(Setting("AnySample", "SamplingCycle"), "2");
    EXPECT_EQ(user_programs(), programs_before);
    platform::window::pump_pending();
    EXPECT_EQ(programEnds, 1);
}

TEST_F(AnySampleOnSimulatedNc, OkWaitsForBothAxesAndRefusesTheSameAxisTwice) {
    driver.on_modal(anysample::IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.enabled(IDOK));
        // Position 0 is the blank entry and the axes start at position 1, so this takes the second
        // axis away.
        EXPECT_TRUE(d.select(anysample::IDC_CH2_AXIS, 0));
        EXPECT_FALSE(d.enabled(IDOK)) << "a trajectory needs its second axis";
        EXPECT_TRUE(d.select(anysample::IDC_CH2_AXIS, 1));  // $1-X, as CH1
        EXPECT_TRUE(d.enabled(IDOK));
        EXPECT_TRUE(d.click(IDOK));
        // OnOK returns after the box without ending the dialog, so the same dialog can be used for
        // the steps that follow.
        EXPECT_FALSE(d.top()->IsEnded());
        EXPECT_EQ(d.box_texts().back(), "CH1とCH2の選択軸が同じです。\n違う軸を選択してください。");
        EXPECT_TRUE(d.select(anysample::IDC_CH1_AXIS, 0));
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_TRUE(d.cancel());
    });
    EXPECT_EQ(sheet.RunModal(), kStoppedBeforeWizard);
    EXPECT_EQ(nc.runs_started(1), 0);
    platform::window::pump_pending();
    // The sheet posts the message after the base's RunModal returns, without looking at the
    // result.
    EXPECT_EQ(programEnds, 1) << "told also when stopped before the wizard";
}

// A measurement program cut short: one box names it, no wizard opens and
// nothing reaches the NC; once the program is whole the next start measures.
TEST_F(AnySampleOnSimulatedNc, AProgramCutShortStopsBeforeTheWizardAndTheNextStartMeasures) {
    const std::string whole = kvtif_testing::read_file(program.string());
    // Cuts from the last M30 on, so the end of program and the closing % are both gone.
    kvtif_testing::write_file(program.string(), whole.substr(0, whole.rfind("M30")));
    ChooseConditions();
    EXPECT_EQ(sheet.RunModal(), kStoppedBeforeWizard);
    const std::vector<std::string> boxes = driver.box_texts();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back();
    EXPECT_NE(boxes[0].find("MesFunc.eia"), std::string::npos) << boxes[0];
    EXPECT_EQ(driver.modal_log(), (std::vector<UINT>{anysample::IDD_CONDITIONS})) << "no wizard";
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(user_programs(), programs_before);

    kvtif_testing::write_file(program.string(), whole);
    // A new sheet for the second start, so that nothing the refused one holds can carry over. Its
    // wizard is followed through its own IsDone.
    anysample::CAnySampleSheet next{1, nullptr, 0, nullptr, nullptr, nullptr};
    ChooseConditions();
    measure_test::FollowWizard(driver, [&next] { return next.ExecutePage().IsDone() == 1; });
    EXPECT_EQ(next.RunModal(), kWizardShown);
    EXPECT_EQ(next.ExecutePage().IsDone(), 1);
    // The driver's list spans both starts: the one box is that of the refused start, and the
    // second adds none.
    EXPECT_EQ(driver.box_texts().size(), 1u) << driver.box_texts().back();
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_EQ(user_programs(), programs_before);
}

// An NC alarm stops the program on the square's second side: the measurement
// ends with one box that names the alarm, and the program goes from the NC.
TEST_F(AnySampleOnSimulatedNc, AnNcAlarmThatStopsTheRunIsNamed) {
    kvtif_testing::write_file(program.string(),
                              "(smptime=6)\r\nG91G94G61.1G49G40\r\nG01X20.F1000\r\nG01Y20.F0.\r\nM30\r\n%");
    const std::string before = parameter_snapshot();
    ChooseConditions();
    FollowWizard();
    sheet.RunModal();
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。\n"
                                        "運転がNCのｱﾗｰﾑで停止しました｡\n4行目: 送り速度の指令がありません\n(00000204)"}));
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_EQ(user_programs(), programs_before);
    // The alarm is reset before the parameters are compared with the snapshot taken ahead of the
    // run.
    nc.reset();
    EXPECT_EQ(parameter_snapshot(), before);
}

// A program the launcher does not send is read for its sampling time only,
// however it ends and with no box: the NC runs the operator's own program.
TEST_F(AnySampleOnSimulatedNc, AProgramThatIsNotSentIsMeasuredWithNoBoxHoweverItEnds) {
    const std::string whole = kvtif_testing::read_file(program.string());
    // The NC holds the whole program under 100, while the launcher's file is cut below. Checking
    // that file for its end would bring up the box of the cut-short case, so an empty box list
    // shows that it was left unchecked.
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\100", whole), 0);
    ASSERT_EQ(nc.select_program(1, "100"), 0);
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("AnySample_Pre", "SendPrg", 0);
    kvtif_testing::write_file(program.string(), whole.substr(0, whole.rfind("M30")));
    // Listed after program 100 was stored, so that program belongs to the expected state.
    const std::vector<std::string> programs = user_programs();
    ChooseConditions();
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    EXPECT_EQ(sheet.ExecutePage().IsDone(), 1);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_EQ(user_programs(), programs) << "nothing of the launcher's was sent";
}

TEST_F(AnySampleOnSimulatedNc, MissingAxesPreselectTheFirstTwoAndTheDialogKeepsThem) {
    // Only SendPrg is given, so the axes, the scaling and the cycle all come from the defaults,
    // and the checks below show that these are also written back.
    kvtif_testing::write_file(settings.string(), "[AnySample_Pre]\r\nSendPrg=1\r\n");
    ChooseConditions();
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    EXPECT_EQ(Setting("AnySample_Pre", "Axis1"), "0");
    EXPECT_EQ(Setting("AnySample_Pre", "Axis2"), "1");
    EXPECT_EQ(Setting("AnySample_Pre", "AutoScale"), "1");
    EXPECT_EQ(Setting("ProbeHub_Pre", "NCInch"), "0");
    EXPECT_EQ(Setting("AnySample", "SamplingCycle"), "1");
    // Channels: X command and feedback, then Y's.
    const measure::CSampItemInfoAry& items = sheet.SamplingInfo().m_aryItems;
    ASSERT_EQ(items.GetSize(), 4);
    // Items 1 and 2 sit on either side of the change of axis: the first axis's feedback and the
    // second axis's command.
    EXPECT_EQ(items.GetAt(1).m_iAxis, 0);
    EXPECT_EQ(items.GetAt(2).m_iAxis, 1);
}

TEST_F(AnySampleOnSimulatedNc, WithoutAutoScaleTheStoredRangeIsDrawn) {
    framework::CKvtIniAccessor("ProbeHub.ini").WriteString("AnySample_Pre", "AutoScale", "0");
    // The region a single view shows is this measurement's, whatever the
    // container held before.
    CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
    // A leftover region at index 0 shows that the measurement replaces what a single view displays
    // instead of adding itself behind it.
    CGraphInfo stale;
    stale.m_Title.SetText("stale");
    graphs.AddGraphInfo(stale, 0);
    ChooseConditions();
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    ASSERT_GE(graphs.GetGraphInfoSize(), 1);
    EXPECT_EQ(std::string(graphs.GetGraphInfoPtr(0)->m_Title.GetText().GetString()), "Optional Track");
    // An exact comparison is right here: the limit is the stored 1.0 passed through, not a
    // computed value.
    EXPECT_EQ(graphs.GetGraphInfoPtr(0)->m_AxisX.GetMaxValue(), 1.0);
    // With auto-scale off the measurement does not write through the range pointers, so the
    // completed run saves the same range it loaded.
    EXPECT_EQ(Setting("AnySample", "XMax"), "1.000000");
}

TEST_F(AnySampleOnSimulatedNc, InManualDataInputModeTheDialogAsksForMemoryMode) {
    ExpectMemoryModeAsked(anysample::IDD_CONDITIONS, sheet);
}

TEST_F(AnySampleOnSimulatedNc, WithTheLinkDownAtTheStartNothingIsShownButTheConnectionError) {
    ExpectOnlyTheConnectionError(sheet);
}

using measure_test::FaultCase;

// Runs the same flow once per fault case; the case brings both the fault and the exact boxes
// expected.
class BrokenSample : public AnySampleOnSimulatedNc, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BrokenSample, ShowsItsMessageAndLeavesTheNcAsBefore) {
    const std::string before = parameter_snapshot();
    measure_test::FaultRun run(GetParam().fault, nc, kIntoRun);
    // A fault can set in at two moments, right after the conditions are confirmed or while the
    // program runs, so the run object is hooked into both.
    ChooseConditions([&] { run.AfterConditions(); });
    FollowWizard([&](Driver& d) { run.DuringRun(d); });
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    // The fault is lifted before the checks that read programs and parameters from the NC.
    run.Clear();
    EXPECT_EQ(driver.box_texts(), GetParam().boxes);
    // IsDone says that the job has ended, not that it measured: it is 1 after a fault and stays 0
    // only when the operator cancels.
    EXPECT_EQ(sheet.ExecutePage().IsDone(), run.Cancels() ? 0 : 1);
    // This is the value SetUp wrote. Auto-scale is on, so a saved result would have replaced it.
    EXPECT_EQ(Setting("AnySample", "XMax"), "1.000000") << "nothing saved";
    EXPECT_EQ(user_programs(), programs_before) << "no program left on the NC";
    EXPECT_EQ(parameter_snapshot(), before);
    platform::window::pump_pending();
    EXPECT_EQ(programEnds, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenSample, ::testing::ValuesIn(measure_test::kFaultCases),
                         measure_test::FaultCaseName);

}  // namespace
