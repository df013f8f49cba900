// The axis range dialog of the XY mode: loading per graph type, the field
// checks on focus loss, automatic scaling, radius correction, OK and Apply.
#include <gtest/gtest.h>

#include <cmath>

#include "dialog_fakes.h"
#include "host/shell/dialogs/axis_range_dlg.h"
#include "host/shell/dialogs/dialog_support.h"
#include "platform/uikit/driver.h"

namespace {

using dialogs::testing::FakeHost;
using dialogs::testing::make_graph;
using dialogs::testing::u8;
using platform::uikit::Driver;
using R = CAxisRangeDlg;

// Opens the dialog under the headless driver and checks its field texts, members, message boxes
// and the graph it writes. Helpers build the standard, logarithmic and circle graphs, and a test
// assigns one to m_GraphInfo before opening, since the dialog loads its fields from there. Most
// edits go through enter, because a field is checked when it loses the focus.
CGraphInfo graph_of_type(int type, double xmin, double xmax, double ymin, double ymax) {
    CGraphInfo g = make_graph({{{xmin + 1, ymin + 1}, {xmax - 1, ymax - 1}}});
    g.m_iGraphType = type;
    g.m_bAutoScale = 0;
    g.m_AxisX.SetMinValue(xmin);
    g.m_AxisX.SetMaxValue(xmax);
    g.m_AxisY.SetMinValue(ymin);
    g.m_AxisY.SetMaxValue(ymax);
    return g;
}

// Types a value into a field and moves the focus on, as a user leaving it.
void enter(Driver& driver, UINT id, const char* text) {
    // A failed ASSERT here leaves this helper, not the test that called it.
    ASSERT_TRUE(driver.set_text(id, text));
    ASSERT_TRUE(driver.focus(IDOK));
}

TEST(AxisRangeDialog, NumbersAreCutToSixDecimalsTowardZero) {
    // Rounding would give 1.234568, and rounding down would turn the negative value into
    // -1.234568; cutting toward zero gives neither.
    EXPECT_DOUBLE_EQ(dialogs::cut6(1.23456789), 1.234567);
    EXPECT_DOUBLE_EQ(dialogs::cut6(-1.23456789), -1.234567);
    EXPECT_DOUBLE_EQ(dialogs::cut6(12.0), 12.0);
}

TEST(AxisRangeDialog, AGraphWithoutPlotDataShowsNoRanges) {
    // m_GraphInfo stays as constructed, with no plot, so the title shows the text for missing data
    // and the range fields are disabled.
    R dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(u8(driver.text(R::kTitle)), "ｸﾞﾗﾌﾃﾞｰﾀなし");
    for (UINT id : {R::kXMax, R::kXMin, R::kYMax, R::kYMin, R::kRange}) EXPECT_FALSE(driver.enabled(id)) << id;
    EXPECT_EQ(driver.text(R::kXMax), "0");
}

TEST(AxisRangeDialog, StandardGraphRestoresAMaximumNotAboveTheMinimum) {
    R dialog;
    dialog.m_GraphInfo = graph_of_type(graph::kGraphStandard, 0, 10, -5, 5);
    // Region numbers count from 0 and the title from 1, so 1 reads as 描画領域2.
    dialog.m_GraphInfo.SetRgnNo(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(u8(driver.text(R::kTitle)), "描画領域2");
    EXPECT_FALSE(driver.visible(R::kRange));
    EXPECT_FALSE(driver.visible(R::kZMax));
    EXPECT_FALSE(driver.visible(R::kFftFixed));
    // -1 lies below the X minimum of 0, so the field goes back to 10.
    enter(driver, R::kXMax, "-1");
    EXPECT_EQ(driver.text(R::kXMax), "10");
    enter(driver, R::kXMax, "20.1234567");
    // The field keeps all seven typed decimals; the graph holds the value cut to six, 20.123456,
    // after OK.
    EXPECT_EQ(driver.text(R::kXMax), "20.1234567");
    // 6 lies above the Y maximum of 5, so the former -5 returns.
    enter(driver, R::kYMin, "6");
    EXPECT_EQ(driver.text(R::kYMin), "-5");
    EXPECT_TRUE(driver.boxes().empty());  // refused ranges are put back silently

    // Text that is no number is answered and the dialog stays open.
    enter(driver, R::kYMax, "1-2");
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{"無効な値が入力されています"});
    ASSERT_TRUE(driver.set_text(R::kYMax, "7"));
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_EQ(driver.result(), IDOK);
    EXPECT_DOUBLE_EQ(dialog.m_GraphInfo.m_AxisX.GetMaxValue(), 20.123456);
    EXPECT_DOUBLE_EQ(dialog.m_GraphInfo.m_AxisY.GetMaxValue(), 7.0);
}

TEST(AxisRangeDialog, SemiLogarithmicMinimumIsAWholeNumberOfAtLeastOne) {
    R dialog;
    dialog.m_GraphInfo = graph_of_type(graph::kGraphLog, 10, 100, -50, 50);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    // 0.5 would be cut to 0, which a logarithmic axis cannot show, so the minimum becomes 1.
    enter(driver, R::kXMin, "0.5");
    EXPECT_EQ(driver.text(R::kXMin), "1");
    enter(driver, R::kXMin, "12.7");
    EXPECT_EQ(driver.text(R::kXMin), "12");
    // Cut, not rounded: 99.9 becomes 99, as 12.7 became 12 above.
    enter(driver, R::kXMax, "99.9");
    EXPECT_EQ(driver.text(R::kXMax), "99");
}

TEST(AxisRangeDialog, AutomaticScalingOfAnFftGraphBoundsTheFrequencyByTheCycle) {
    for (int cycle : {2, 0, -1}) {
        // A new dialog for each cycle keeps a range scaled in one pass out of the next.
        R dialog;
        dialog.m_GraphInfo = graph_of_type(graph::kGraphLog, 10, 100, -50, 50);
        dialog.m_GraphInfo.m_iFftCycle = cycle;
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        ASSERT_TRUE(driver.check(R::kAutoScale, true));
        EXPECT_FALSE(driver.enabled(R::kXMax));
        if (cycle == 2) {
            EXPECT_DOUBLE_EQ(dialog.m_dXMax, 281.0);
        } else {
            // No cycle (or a zero one) leaves the automatic range, never an infinite axis.
            CAxisInfo x, y, z;
            // The expected maximum comes from the graph's own scaling, cut to six decimals as the
            // dialog does, so no number has to be fixed here.
            ASSERT_EQ(dialog.m_GraphInfo.GetAutoScaleAxis(&x, &y, &z), 1);
            EXPECT_TRUE(std::isfinite(dialog.m_dXMax)) << cycle;
            EXPECT_DOUBLE_EQ(dialog.m_dXMax, dialogs::cut6(x.GetMaxValue())) << cycle;
        }
        // OK has to carry a finite maximum into the graph as well, not just keep one in the
        // dialog.
        ASSERT_TRUE(driver.click(IDOK));
        EXPECT_TRUE(std::isfinite(dialog.m_GraphInfo.m_AxisX.GetMaxValue()));
        EXPECT_EQ(dialog.m_GraphInfo.m_bAutoScale, 1);
    }
}

CGraphInfo circle_graph() {
    CGraphInfo g = graph_of_type(graph::kGraphCircle, -10, 10, -10, 10);
    g.m_stCircleData.m_dRefRadius = 10.0;
    g.m_stCircleData.m_dCircleScale = 0.00001;  // a range of 10 um/div
    g.m_stCircleData.m_dMagVal = 2.0;
    g.m_stCircleData.m_dWindowAngle = 30.0;
    return g;
}

TEST(AxisRangeDialog, TrueCircleKeepsEqualSpansAndRestoresBadAngleAndRange) {
    R dialog;
    dialog.m_GraphInfo = circle_graph();
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_FALSE(driver.visible(R::kXMax));
    EXPECT_TRUE(driver.visible(R::kRange));
    // The scale is held in metres and shown in micrometres: 0.00001 * 1000000 = 10.
    EXPECT_EQ(driver.text(R::kRange), "10");
    // The X and Y edits are hidden for a circle; their checks still keep the spans equal.
    dialog.SetDlgItemText(R::kYMax, "20");
    // Calls the focus-loss check directly instead of moving the focus through the driver.
    dialog.OnKillFocus(R::kYMax);
    // From minimums of -10, a Y maximum of 20 makes a span of 30, so the X maximum has to follow
    // to 20.
    EXPECT_DOUBLE_EQ(dialog.m_dXMax, 20.0);
    EXPECT_DOUBLE_EQ(dialog.m_dXMax - dialog.m_dXMin, dialog.m_dYMax - dialog.m_dYMin);

    // 50 is refused and the loaded 30 comes back, while 45 is accepted.
    enter(driver, R::kAngle, "50");
    EXPECT_EQ(driver.text(R::kAngle), "30");
    enter(driver, R::kAngle, "45");
    EXPECT_EQ(driver.text(R::kAngle), "45");
    // Too small a range is refused, and the 10 shown before returns.
    enter(driver, R::kRange, "0.0001");
    EXPECT_EQ(driver.text(R::kRange), "10");
    enter(driver, R::kRange, "5");
    double mag = 0.0;
    // The expected magnification is calculated by the graph for 5 um given in metres, so this
    // checks that the dialog passes the range on, not the formula.
    dialog.m_GraphInfo.GetCircleScale(5.0 / 1000000.0, &mag);
    EXPECT_DOUBLE_EQ(dialog.m_dMagnification, mag);
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_DOUBLE_EQ(dialog.m_GraphInfo.m_stCircleData.m_dCircleScale, 0.000005);
    EXPECT_DOUBLE_EQ(dialog.m_GraphInfo.m_stCircleData.m_dWindowAngle, 45.0);
}

TEST(AxisRangeDialog, RadiusCorrectionNeedsTheMeasuredRadii) {
    R dialog;
    dialog.m_GraphInfo = circle_graph();
    dialog.m_GraphInfo.m_stCircleData.m_bShowMeasuredRadius = 0;  // a graph of an older file
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_EQ(dialog.IsDlgButtonChecked(R::kRadiusCorrection), 1u);
    ASSERT_TRUE(driver.click(R::kRadiusCorrection));
    // The click would have cleared the box; as it is refused, the box has to be checked again.
    EXPECT_EQ(dialog.IsDlgButtonChecked(R::kRadiusCorrection), 1u);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "A3版以前で保存したﾌｧｲﾙではこの機能を使用できません。");
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, MB_ICONERROR);

    R newer;
    newer.m_GraphInfo = circle_graph();
    newer.m_GraphInfo.m_stCircleData.m_bShowMeasuredRadius = 1;
    Driver second;
    ASSERT_TRUE(second.open(newer));
    ASSERT_TRUE(second.click(R::kRadiusCorrection));
    // With measured radii the same click succeeds and reaches the dialog's graph at once, before
    // OK.
    EXPECT_EQ(newer.m_GraphInfo.m_stCircleData.m_bRadiusCompensation, 0);
    EXPECT_TRUE(second.boxes().empty());
}

TEST(AxisRangeDialog, ApplyStoresIntoDocumentAndPluginWithoutClosingAndResetReloads) {
    FakeHost host;
    // Both lists need an entry at index 0, the one that Apply is expected to fill.
    host.docGraphs.resize(1);
    host.pluginGraphs.resize(1);
    R dialog;
    dialog.m_GraphInfo = graph_of_type(graph::kGraphStandard, 0, 10, -5, 5);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    enter(driver, R::kXMax, "30");
    ASSERT_TRUE(driver.click(R::kApply));
    EXPECT_FALSE(driver.ended());
    EXPECT_DOUBLE_EQ(host.docGraphs[0].m_AxisX.GetMaxValue(), 30.0);
    EXPECT_DOUBLE_EQ(host.pluginGraphs[0].m_AxisX.GetMaxValue(), 30.0);
    // The redraw has to be the last call, so that the plug-in draws the range just stored.
    EXPECT_EQ(host.calls.back(), "PluginRedrawGraphs");
    enter(driver, R::kXMax, "40");
    ASSERT_TRUE(driver.click(R::kReset));
    // Reset returns to 30, the range last applied, not to the 10 the dialog opened with.
    EXPECT_EQ(driver.text(R::kXMax), "30");
    ASSERT_TRUE(driver.cancel());
    EXPECT_EQ(driver.result(), IDCANCEL);
}

}  // namespace
