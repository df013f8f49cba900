// The small dialogs of the document through the headless driver: graph
// layout, droop-return width, plot choice, measured-data confirmation, the
// plot file dialogs, the XY graph configuration and the colour chooser.
#include <gtest/gtest.h>

#include "dialog_fakes.h"
#include "graph/view_pattern.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_data.h"
#include "host/shell/dialogs/color_dialog.h"
#include "host/shell/dialogs/config_graph_dlg.h"
#include "host/shell/dialogs/measured_data_confirm.h"
#include "host/shell/dialogs/plot_file_dlg.h"
#include "host/shell/dialogs/select_droop_return_dlg.h"
#include "host/shell/dialogs/select_search_dlg.h"
#include "host/shell/dialogs/switch_graph.h"
#include "platform/uikit/driver.h"

namespace {

using dialogs::testing::cp;
using dialogs::testing::FakeHost;
using dialogs::testing::make_graph;
using dialogs::testing::u8;
using platform::uikit::Driver;

// The driver returns box texts as UTF-8, so they compare with this literal directly. Control texts
// with Japanese characters are CP932 and go through u8() first.
const std::string kInvalid = "無効な値が入力されています";

// Rows and columns are kept as typed text so that malformed input can be a case too. Only accepted
// cases are converted to numbers for the comparison.
struct LayoutCase {
    const char* rows;
    const char* columns;
    bool accepted;
};

class GraphLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GraphLayout, AcceptsOneToTenRowsAndColumnsOfWholeNumbers) {
    const LayoutCase& c = GetParam();
    CViewPattern pattern(2, 3);
    CSwitchGraph dialog;
    dialog.SetPattern(pattern);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(driver.text(CSwitchGraph::kRows), "2");
    EXPECT_EQ(driver.text(CSwitchGraph::kColumns), "3");
    ASSERT_TRUE(driver.set_text(CSwitchGraph::kRows, c.rows));
    ASSERT_TRUE(driver.set_text(CSwitchGraph::kColumns, c.columns));
    ASSERT_TRUE(driver.click(IDOK));
    // A refused entry must leave the dialog open with exactly one message; an accepted one closes
    // it without any.
    EXPECT_EQ(driver.ended(), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(driver.boxes().empty());
        // The typed numbers are checked in the caller's pattern, which still held 2 by 3 when the
        // dialog opened; ApplyPattern is the step that carries them over.
        dialog.ApplyPattern(pattern);
        EXPECT_EQ(pattern.GetRows(), std::stoi(c.rows));
        EXPECT_EQ(pattern.GetColumns(), std::stoi(c.columns));
    } else {
        ASSERT_EQ(driver.box_texts(), std::vector<std::string>{kInvalid});
    }
}

// Both ends of 1..10 are accepted, and 0 and 11 lie just outside. "1-2" and "3abc" begin with a
// valid number, so they fail only if the whole text is examined; an empty field is refused as
// well.
INSTANTIATE_TEST_SUITE_P(Sizes, GraphLayout,
                         ::testing::Values(LayoutCase{"10", "10", true}, LayoutCase{"1", "1", true},
                                           LayoutCase{"0", "2", false}, LayoutCase{"2", "11", false},
                                           LayoutCase{"1-2", "2", false}, LayoutCase{"2", "3abc", false},
                                           LayoutCase{"", "2", false}));

// The first two members go into SetValues and the next two are what the dialog must hold
// afterwards. The last one tells whether a message box appears on the way.
struct DroopValuesCase {
    int flag;
    double width;
    int flagAfter;
    double widthAfter;
    bool message;
};

class DroopReturnValues : public ::testing::TestWithParam<DroopValuesCase> {};

TEST_P(DroopReturnValues, TakeTheOpenersValuesOrTheDefault) {
    const DroopValuesCase& c = GetParam();
    // SetValues can put up a box although the dialog is never opened, so the driver has to exist
    // before that call.
    Driver driver;  // answers the boxes
    CSelectDroopReturnDlg dialog;
    dialog.SetValues(c.flag, c.width, 5.0);
    EXPECT_EQ(dialog.m_iFlag, c.flagAfter);
    EXPECT_DOUBLE_EQ(dialog.m_dWidth, c.widthAfter);
    EXPECT_DOUBLE_EQ(dialog.m_dDefaultWidth, 5.0);
    EXPECT_EQ(driver.boxes().size(), c.message ? 1u : 0u);
}

// Widths run from 0.001 to 100000, both usable. With flag 1, 0.0005 becomes the default 5.0 with a
// message; with flag 0, 200000 is replaced silently. Flag 3 turns into 0 with a message even when
// the width 7.0 is kept, and a bad flag together with a bad width still gives a single box.
INSTANTIATE_TEST_SUITE_P(Values, DroopReturnValues,
                         ::testing::Values(DroopValuesCase{1, 12.5, 1, 12.5, false},
                                           DroopValuesCase{1, 0.0005, 1, 5.0, true},
                                           DroopValuesCase{0, 200000.0, 0, 5.0, false},
                                           DroopValuesCase{0, 100000.0, 0, 100000.0, false},
                                           DroopValuesCase{3, 7.0, 0, 7.0, true},
                                           DroopValuesCase{3, 0.0, 0, 5.0, true}));

TEST(DroopReturnDialog, RefusesAWidthOutOfRangeOnlyWhileTheDisplayIsOn) {
    {
        CSelectDroopReturnDlg dialog;
        dialog.SetValues(1, 2.0, 5.0);
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_EQ(driver.text(CSelectDroopReturnDlg::kWidth), "2.000");
        EXPECT_TRUE(driver.enabled(CSelectDroopReturnDlg::kWidth));
        // The first two values lie just below and just above the range, the other two are not
        // whole numbers or decimals from end to end. Each refusal brings one box, hence the count
        // of 4 after the loop.
        for (const char* bad : {"0.0005", "100000.5", "1-2", "12abc"}) {
            ASSERT_TRUE(driver.set_text(CSelectDroopReturnDlg::kWidth, bad));
            ASSERT_TRUE(driver.click(IDOK));
            EXPECT_FALSE(driver.ended()) << bad;
        }
        EXPECT_EQ(driver.boxes().size(), 4u);
        ASSERT_TRUE(driver.set_text(CSelectDroopReturnDlg::kWidth, "0.001"));
        ASSERT_TRUE(driver.click(IDOK));
        EXPECT_EQ(driver.result(), IDOK);
        EXPECT_DOUBLE_EQ(dialog.m_dWidth, 0.001);
    }
    {
        CSelectDroopReturnDlg dialog;
        dialog.SetValues(1, 2.0, 5.0);
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        // The bad width stays in the field while the display is switched off. OK then accepts
        // without a message and stores the default 5.0, neither the typed 0.0005 nor the 2.0 the
        // dialog was opened with.
        ASSERT_TRUE(driver.set_text(CSelectDroopReturnDlg::kWidth, "0.0005"));
        ASSERT_TRUE(driver.click(CSelectDroopReturnDlg::kOff));
        EXPECT_FALSE(driver.enabled(CSelectDroopReturnDlg::kWidth));
        ASSERT_TRUE(driver.click(IDOK));
        EXPECT_EQ(driver.result(), IDOK);
        EXPECT_TRUE(driver.boxes().empty());
        EXPECT_EQ(dialog.m_iFlag, 0);
        EXPECT_DOUBLE_EQ(dialog.m_dWidth, 5.0);
    }
}

TEST(SelectSearchDialog, OffersThePlotsOfTheGraph) {
    CGraphInfo graph = make_graph({{{0, 0}}, {{1, 1}}, {{2, 2}}});
    // Region numbers count from 0 and the caption from 1, so region 2 of a graph without a title
    // reads as number 3. The second graph below has a title, which is shown instead.
    graph.SetRgnNo(2);
    CSelectSearchDlg dialog;
    // The dialog works on a pointer to the caller's graph, so the graph is declared first and
    // outlives it.
    dialog.m_pGraph = &graph;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(u8(driver.text(CSelectSearchDlg::kTitle)), "描画領域3");
    ASSERT_EQ(dialog.Controls().GetCount(CSelectSearchDlg::kPlot), 3);
    EXPECT_EQ(driver.text(CSelectSearchDlg::kPlot), "Plot:1");
    EXPECT_EQ(dialog.m_iSelectPlot, 0);
    ASSERT_TRUE(driver.select(CSelectSearchDlg::kPlot, 2));
    ASSERT_TRUE(driver.click(IDOK));
    // The result is the index from 0, not the number in the entry's label: index 2 is the third
    // plot. A graph without plots gives -1, as the next dialog shows.
    EXPECT_EQ(dialog.m_iSelectPlot, 2);

    CGraphInfo empty;
    empty.m_Title.SetText("Bode");
    CSelectSearchDlg none;
    none.m_pGraph = &empty;
    Driver second;
    ASSERT_TRUE(second.open(none));
    EXPECT_EQ(second.text(CSelectSearchDlg::kTitle), "Bode");
    EXPECT_EQ(none.m_iSelectPlot, -1);

    // With no graph set the dialog still opens, but the plot combo is disabled.
    CSelectSearchDlg noGraph;
    Driver third;
    ASSERT_TRUE(third.open(noGraph));
    EXPECT_FALSE(third.enabled(CSelectSearchDlg::kPlot));
}

TEST(MeasuredDataConfirm, ShowsTheChannelsAndTheGivenOrStoredSamplingTexts) {
    CKVTDrawSettingData data;
    data.Initialize(dialogs::testing::waves(3));
    CQVSamplingTimeData times;
    times.SetSamplingTimeValue(1000, 1, 1);
    // The times go into the static common data, where the dialog finds them when it is given empty
    // texts.
    CKVTCommonData::m_lpcKvtCommData.SetSamplTimeData(times);
    {
        CMeasuredDataConfirm dialog(&data, "", "");
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_EQ(driver.text(CMeasuredDataConfirm::kCycle), times.GetSamplingCycleStr());
        EXPECT_EQ(driver.text(CMeasuredDataConfirm::kTime), times.GetSamplingTimeStr());
        for (int k = 0; k < 8; ++k) {
            // Channel fields lie two ids apart: channel index 2 is at kFirstChannel + 4. Three
            // waves fill indexes 0 to 2, and the remaining five fields must be empty.
            const UINT id = CMeasuredDataConfirm::kFirstChannel + 2 * k;
            if (k < 3) {
                const std::string expected = "CH" + std::to_string(k + 1) + "  " + u8(data.GetOrgSamplDataList().GetAt(k).GetDispName());
                EXPECT_EQ(u8(driver.text(id)), expected) << k;
            } else {
                EXPECT_EQ(driver.text(id), "") << k;
            }
        }
    }
    // The stored times are still in the common data here, so this shows that given texts take
    // precedence over them.
    CMeasuredDataConfirm given(&data, "3.5ms", "2s");
    Driver driver;
    ASSERT_TRUE(driver.open(given));
    EXPECT_EQ(driver.text(CMeasuredDataConfirm::kCycle), "3.5ms");
    EXPECT_EQ(driver.text(CMeasuredDataConfirm::kTime), "2s");
}

TEST(PlotFileDialogs, ReadModeFollowsTheRadios) {
    CReadPlotDlg dialog(TRUE, "csv", nullptr, 0, "PlotData(*.csv)|*.csv||");
    // The flag makes the option panel with the radios part of the file dialog; the plain save
    // dialog in the next test goes without it and hides them.
    dialog.m_ofn.Flags |= dialogs::kOfnEnableTemplate;
    dialog.m_ofn.lpTemplateName = CReadPlotDlg::kTemplate;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.GetCheckedRadioButton(CReadPlotDlg::kFirst, CReadPlotDlg::kSecond), CReadPlotDlg::kFirst);
    ASSERT_TRUE(driver.click(CReadPlotDlg::kSecond));
    EXPECT_EQ(dialog.m_iMode, 1);
    // The name is typed without an extension, so the default one from the constructor is added and
    // the path becomes "plots.csv".
    ASSERT_TRUE(driver.set_text(dialogs::FileDialog::kFileName, "plots"));
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_EQ(driver.result(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "plots.csv");
    EXPECT_EQ(dialog.m_iMode, 1);

    // An opener's modal run can be scripted by the option panel's template.
    Driver scripted;
    scripted.on_modal(CReadPlotDlg::kTemplate, [](Driver& d) {
        EXPECT_TRUE(d.set_text(dialogs::FileDialog::kFileName, "dir/data.csv"));
        EXPECT_TRUE(d.click(IDOK));
    });
    CReadPlotDlg opened(TRUE, "csv", nullptr, 0, "PlotData(*.csv)|*.csv||");
    // DoModal runs the script registered above and returns the button it ended with. The name
    // already has its extension and comes back unchanged, directory included.
    EXPECT_EQ(opened.DoModal(), IDOK);
    EXPECT_EQ(opened.GetPathName(), "dir/data.csv");
}

TEST(PlotFileDialogs, SavingPlotDataFixesTheChoiceToTheGraphOnly) {
    CSaveMemoDlg dialog(FALSE, "kvt", "run.kvt", 0, "KVT(*.kvt)|*.kvt|PlotData(*.csv)|*.csv||");
    dialog.m_ofn.Flags |= dialogs::kOfnEnableTemplate;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.click(CSaveMemoDlg::kSecond));
    EXPECT_EQ(dialog.m_iMode, 1);
    // Entry 1 is the second filter, the csv one. Choosing it forces the mode from 1 back to 0 and
    // locks the radios, so the earlier click on the second radio is lost.
    ASSERT_TRUE(driver.select(dialogs::FileDialog::kFileType, 1));
    EXPECT_EQ(dialog.m_iMode, 0);
    EXPECT_EQ(dialog.GetCheckedRadioButton(CSaveMemoDlg::kFirst, CSaveMemoDlg::kSecond), CSaveMemoDlg::kFirst);
    for (UINT id : {CSaveMemoDlg::kGroup, CSaveMemoDlg::kFirst, CSaveMemoDlg::kSecond}) {
        EXPECT_FALSE(driver.enabled(id)) << id;
    }
    // Going back to the first filter unlocks the radios but does not bring back the earlier
    // choice: the first one stays checked.
    ASSERT_TRUE(driver.select(dialogs::FileDialog::kFileType, 0));
    for (UINT id : {CSaveMemoDlg::kGroup, CSaveMemoDlg::kFirst, CSaveMemoDlg::kSecond}) {
        EXPECT_TRUE(driver.enabled(id)) << id;
    }
    EXPECT_EQ(dialog.GetCheckedRadioButton(CSaveMemoDlg::kFirst, CSaveMemoDlg::kSecond), CSaveMemoDlg::kFirst);
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_EQ(dialog.GetPathName(), "run.kvt");

    // Without the template the option panel stays hidden.
    CSaveMemoDlg plain(FALSE, "kvt", nullptr, 0, "KVT(*.kvt)|*.kvt||");
    Driver second;
    ASSERT_TRUE(second.open(plain));
    EXPECT_FALSE(second.visible(CSaveMemoDlg::kSecond));
}

// The two plots are opposites: plot 0 has a line and no figure, plot 1 has figure 3 and no line.
// Switching between them must therefore swap which controls are enabled. Figure type 0 stands for
// no figure.
CGraphInfo two_plot_graph(int type) {
    CGraphInfo graph = make_graph({{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}});
    graph.m_iGraphType = type;
    graph.m_GraphData.SetPlotLine(0, 1);
    graph.m_GraphData.SetFiguType(0, 0);
    graph.m_GraphData.SetPlotLine(1, 0);
    graph.m_GraphData.SetFiguType(1, 3);
    graph.m_Title.SetText("T");
    return graph;
}

TEST(ConfigGraphDialog, EnablesTheControlsOfTheGraphTypeAndPlot) {
    {
        CConfigGraphDlg dialog;
        dialog.m_GraphInfo = two_plot_graph(graph::kGraphStandard);
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_FALSE(driver.visible(CConfigGraphDlg::kZLabel));
        EXPECT_FALSE(driver.visible(CConfigGraphDlg::kZExponent));
        EXPECT_TRUE(driver.enabled(CConfigGraphDlg::kXExponent));
        EXPECT_EQ(driver.text(CConfigGraphDlg::kTitle), "T");
        EXPECT_EQ(u8(driver.text(CConfigGraphDlg::kPlot)), "ﾌﾟﾛｯﾄ 1");
        EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigGraphDlg::kPlotLine), 1u);
        EXPECT_TRUE(driver.enabled(CConfigGraphDlg::kLineColor));
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kFigure));
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kFigureColor));

        ASSERT_TRUE(driver.select(CConfigGraphDlg::kPlot, 1));
        EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigGraphDlg::kPlotFigure), 1u);
        EXPECT_EQ(driver.text(CConfigGraphDlg::kFigure), "CROSS");
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kLineColor));
        // Combo entries count from 0 and figure types from 1, because type 0 means none. Entry 4
        // therefore stores type 5, just as type 3 was shown by entry 2.
        ASSERT_TRUE(driver.select(CConfigGraphDlg::kFigure, 4));
        EXPECT_EQ(dialog.m_GraphInfo.m_GraphData.GetFiguType(1), 5);
        ASSERT_TRUE(driver.check(CConfigGraphDlg::kPlotFigure, false));
        EXPECT_EQ(dialog.m_GraphInfo.m_GraphData.GetFiguType(1), 0);
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kFigure));

        // Edits go into m_GraphInfo as they are made; the checks here read them back before any
        // click on Apply or OK.
        ASSERT_TRUE(driver.set_text(CConfigGraphDlg::kXLabel, "time"));
        EXPECT_EQ(dialog.m_GraphInfo.m_AxisX.GetLabelText(), "time");
        ASSERT_TRUE(driver.check(CConfigGraphDlg::kYExponent, true));
        EXPECT_EQ(dialog.m_GraphInfo.m_AxisY.GetExponent(), 1);
    }
    {
        CConfigGraphDlg dialog;
        dialog.m_GraphInfo = two_plot_graph(graph::kGraphCircle);
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kXExponent));
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kYExponent));
    }
    {
        CConfigGraphDlg dialog;
        dialog.m_GraphInfo = two_plot_graph(graph::kGraph3D);
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_TRUE(driver.visible(CConfigGraphDlg::kZLabel));
    }
    {
        // A graph without plot data leaves nothing to configure, so even OK is disabled, and the Z
        // controls stay hidden as for a flat graph.
        CConfigGraphDlg dialog;  // no plot data
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_FALSE(driver.enabled(CConfigGraphDlg::kTitle));
        EXPECT_FALSE(driver.enabled(IDOK));
        EXPECT_FALSE(driver.visible(CConfigGraphDlg::kZLabel));
    }
}

TEST(ConfigGraphDialog, ColoursComeFromTheChooserAndApplyReachesDocumentAndPlugin) {
    FakeHost host;
    CGraphInfo graph = two_plot_graph(graph::kGraphStandard);
    // The region number decides which graph Apply replaces. Both lists get two entries so that
    // index 1 exists; with fewer, the fake host would return null for it.
    graph.SetRgnNo(1);
    host.docGraphs.resize(2);
    host.pluginGraphs.resize(2);
    CConfigGraphDlg dialog;
    dialog.m_GraphInfo = graph;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    driver.on_modal(CColorDialog::kTemplate, [](Driver& d) {
        EXPECT_TRUE(d.set_text(CColorDialog::kRed, "16"));
        EXPECT_TRUE(d.set_text(CColorDialog::kGreen, "32"));
        EXPECT_TRUE(d.set_text(CColorDialog::kBlue, "48"));
        EXPECT_TRUE(d.click(IDOK));
    });
    // The chosen colour has to arrive in two places, the pen colour of the selected plot 0 and the
    // swatch beside the button.
    ASSERT_TRUE(driver.click(CConfigGraphDlg::kLineColor));
    EXPECT_EQ(dialog.m_GraphInfo.m_GraphData.GetPenCol(0), RGB(16, 32, 48));
    EXPECT_EQ(dialog.Controls().GetBackColour(CConfigGraphDlg::kLineSwatch), RGB(16, 32, 48));
    driver.on_modal(CColorDialog::kTemplate, [](Driver& d) {
        EXPECT_TRUE(d.set_text(CColorDialog::kRed, "300"));  // no colour part: the chooser stays open
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.ended());
        EXPECT_TRUE(d.cancel());
    });
    ASSERT_TRUE(driver.click(CConfigGraphDlg::kGridColor));
    // The local graph was copied into the dialog before any edit, so it still holds the original
    // grid colour to compare with after the cancelled chooser.
    EXPECT_EQ(dialog.m_GraphInfo.m_crGrid, graph.m_crGrid);

    // A swatch only shows its colour: the focus goes on to its button.
    ASSERT_TRUE(driver.focus(CConfigGraphDlg::kLineSwatch));
    EXPECT_EQ(dialog.GetFocus(), CConfigGraphDlg::kLineColor);

    // Apply writes region 1 to the document and hands it to the plug-in under the same index. The
    // redraw must be the last call recorded, because the plug-in can only draw the new settings
    // once it has received them.
    ASSERT_TRUE(driver.click(CConfigGraphDlg::kApply));
    EXPECT_EQ(host.docGraphs[1].m_GraphData.GetPenCol(0), RGB(16, 32, 48));
    EXPECT_EQ(host.pluginSetIndex, std::vector<int>{1});
    EXPECT_EQ(host.calls.back(), "PluginRedrawGraphs");
    EXPECT_FALSE(driver.ended());
}

}  // namespace
