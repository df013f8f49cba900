// graph/tests/container_search_test.cpp
// The graph container and its text, and the search read-outs that write to it.
#include <gtest/gtest.h>

#include "graph/draw_graph.h"
#include "graph/tests/draw_support.h"
#include "platform/exceptions.h"

using namespace graph::testing;

namespace {

// Copies the container's text out through GetTextInfo as plain strings, so a test can compare a
// whole read-out, order included, with one expected vector.
std::vector<std::string> lines_of(const CDrawGraph& container) {
    CTextInfo text;
    container.GetTextInfo(&text);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < text.GetSize(); ++i) {
        out.emplace_back(text[i].GetText().GetString());
    }
    return out;
}

// Fixture with an empty container and the shared view state set to one row of two columns. The
// host's client area is 800 x 300, so each region is 400 x 300.
class ContainerTest : public ::testing::Test {
protected:
    DrawHost host_;
    CRecordingDC dc_{800, 300};
    // Declared after host_ and dc_ because it keeps pointers to both. Members end in reverse
    // order, so the view unregisters the host while the host still exists.
    ViewState view_{host_, 1, 2, &dc_};
    CDrawGraph container_;
};

}  // namespace

TEST_F(ContainerTest, RegionsTakeTheirSlotAndOwnerAndOutOfRangeReadsGiveNothing) {
    CGraphInfo g;
    g.m_iGraphKind = graph::kKindGain;
    container_.AddGraphInfo(g, 7);  // outside: appended as region 0
    // -1 asks for the next free slot, so this second copy becomes region 1, whatever number g
    // carried.
    container_.AddGraphInfo(g, -1);
    ASSERT_EQ(container_.GetGraphInfoSize(), 2);
    EXPECT_EQ(container_.GetGraphInfoPtr(1)->GetRgnNo(), 1);
    EXPECT_EQ(container_.GetGraphInfoPtr(1)->m_pOwner, &container_);
    EXPECT_EQ(g.m_pOwner, nullptr);  // the argument keeps its own
    // The two bad indexes differ on purpose: past the end gives null, which a caller can test for,
    // while a negative index throws.
    EXPECT_EQ(container_.GetGraphInfoPtr(5), nullptr);
    EXPECT_THROW(container_.GetGraphInfoPtr(-1), CInvalidArgException);

    // Row 0, column 1 of a 1 x 2 pattern is slot 0 * 2 + 1 = 1, the second region added above.
    CViewPattern p(1, 2);
    p.SetPos(0, 1);
    CGraphInfo out;
    container_.GetGraphInfo(&out, p);
    EXPECT_EQ(out.m_iGraphKind, graph::kKindGain);
}

TEST_F(ContainerTest, SwapGrowsTheArrayAndExchangesContentsKeepingSlots) {
    CGraphInfo g;
    g.m_iGraphKind = graph::kKindPhase;
    container_.AddGraphInfo(g, -1);
    // Slot 3 does not exist yet: the array first grows from one region to four, then the contents
    // of 0 and 3 change places. Region number and owner belong to the slot and stay behind, so the
    // phase graph now reports region 3 and slot 0 holds a default, general graph.
    container_.SwapGraphData(0, 3);
    ASSERT_EQ(container_.GetGraphInfoSize(), 4);
    EXPECT_EQ(container_.GetGraphInfoPtr(3)->m_iGraphKind, graph::kKindPhase);
    EXPECT_EQ(container_.GetGraphInfoPtr(3)->GetRgnNo(), 3);
    EXPECT_EQ(container_.GetGraphInfoPtr(0)->m_iGraphKind, graph::kKindGeneral);
    EXPECT_EQ(container_.GetGraphInfoPtr(0)->GetRgnNo(), 0);
    EXPECT_EQ(container_.GetGraphInfoPtr(2)->m_pOwner, &container_);
    // A negative slot cannot be reached by growing, so it throws.
    EXPECT_THROW(container_.SwapGraphData(-1, 2), CInvalidArgException);
}

TEST_F(ContainerTest, ClearingWithoutAGraphWindowReturnsOneAtOnce) {
    container_.AddGraphInfo(CGraphInfo(), -1);
    EXPECT_EQ(container_.ClearGraph(), 0);
    // The fill goes to the DC the host hands out for the window, not to the image DC dc_. Region 0
    // covers the left half of the client area, 800 / 2 = 400 pixels wide.
    EXPECT_TRUE(has_call(host_.window.calls(), "PatBlt(0,0,400,300,0x00FF0062)"));
    graph::global_info().m_pGraphWnd = nullptr;
    EXPECT_EQ(container_.ClearGraph(), 1);
    // The graph window is still null here, yet the result is 0: with no region to clear, the
    // missing window does not matter.
    EXPECT_EQ(CDrawGraph().ClearGraph(), 0);  // no regions
}

TEST_F(ContainerTest, DrawingARegionDispatchesPaintsAndRedrawDoesNot) {
    container_.AddGraphInfo(CGraphInfo(), -1);
    // RedrawGraph draws without letting the host handle pending paints; DrawGraph adds that
    // dispatch, once per call. The counter tells the two apart.
    container_.RedrawGraph();
    EXPECT_EQ(host_.paints, 0);
    container_.DrawGraph();
    EXPECT_EQ(host_.paints, 1);
    CGraphData data;
    data.MakePlotData(1);
    CViewPattern p(1, 2);
    p.SetPos(0, 1);
    // The pattern position names slot 1 while the container holds just region 0, so drawing the
    // data there throws.
    EXPECT_THROW(container_.DrawGraph(data, p), CInvalidArgException);
}

TEST_F(ContainerTest, TextKeepsItsLinesAgainstAnEmptySourceAndPrintsFiveTimesLarger) {
    CTextInfo text;
    text.AddSTR("one");
    text.SetColor(0x0000FF);
    text.AddFMT("%d", 2);
    container_.SetTextInfo(text);
    // An empty source leaves the stored lines alone. Removing them takes DeleteTextDataOfTextInfo,
    // as at the end of this test.
    container_.SetTextInfo(CTextInfo());
    EXPECT_EQ(lines_of(container_), (std::vector<std::string>{"one", "2"}));
    CString all;
    // Each line gets its own "\r\n", the last one too.
    text.GetOutputTextAll(all);
    EXPECT_EQ(all, "one\r\n2\r\n");

    CRecordingDC printer;
    CGlobalInfo& info = graph::global_info();
    // With the text state on, no image DC and a print DC set, RedrawText draws to the printer
    // inside m_rcTextArea. The text starts 10 pixels in from the corner (100, 200), at (110, 210).
    // The font height 60 is 5 * 12 and is also the line pitch, so the second line lands at 210 +
    // 60 = 270.
    info.m_iTextDrawState = 1;
    info.m_pImageDC = nullptr;
    info.m_pPrintDC = &printer;
    info.m_rcTextArea = RECT{100, 200, 500, 600};
    container_.RedrawText();
    EXPECT_TRUE(has_call(printer.calls(), "SelectObject(CFont(-60,0,\"Arial\"))"))
        << ::testing::PrintToString(printer.calls());
    EXPECT_TRUE(has_call(printer.calls(), "TextOut(110,210,\"one\")"));
    EXPECT_TRUE(has_call(printer.calls(), "SetTextColor(0x0000FF)"));
    EXPECT_TRUE(has_call(printer.calls(), "TextOut(110,270,\"2\")"));
    // The view state's destructor does not reset this rectangle, and the global info outlives the
    // test, so it is put back here.
    info.m_rcTextArea = RECT{};

    container_.DeleteTextDataOfTextInfo();
    EXPECT_TRUE(lines_of(container_).empty());
    EXPECT_EQ(container_.ClearTextData(), 1);  // no text window
}

// ---- search ----

namespace {

// A standard region 0..10 by 0..10 whose stored plot area is (0, 0) - (100, 100).
CGraphInfo& SearchRegion(CDrawGraph& container, const CPlot& plot) {
    CGraphInfo g;
    set_range(g.m_AxisX, 0, 10);
    set_range(g.m_AxisY, 0, 10);
    add_plot(g, plot);
    // Selects plot 0 for the search; a new region has -1 here, no plot.
    g.m_stMag.m_iSearchPlot = 0;
    container.AddGraphInfo(g, -1);
    // The container stores a copy, and that copy has the owner whose text receives the read-out.
    // The stored region is therefore returned, not g.
    CGraphInfo& r = *container.GetGraphInfoPtr(container.GetGraphInfoSize() - 1);
    // No layout runs in these tests, so the area is set by hand: 10 units over 100 pixels make 10
    // pixels a unit.
    r.m_rcPlot = CRect(0, 0, 100, 100);
    return r;
}

}  // namespace

TEST_F(ContainerTest, SearchStepStopsAtTheEndsAndSkipsHiddenPoints) {
    CGraphInfo& g = SearchRegion(container_, make_plot({1, 5, 20, 5, 3, 5}));
    CRecordingDC dc;
    // A step back from the first point has nowhere to go: the point stays 0 and the read-out is
    // still written. The step is used up and returns to 0, so another draw does not move the
    // cursor again.
    g.m_stMag.m_iSearchStep = -1;
    g.GetSearchLineBmp(&dc);
    EXPECT_EQ(g.m_stMag.m_iSearchPoint, 0);
    EXPECT_EQ(g.m_stMag.m_iSearchStep, 0);
    EXPECT_EQ(lines_of(container_),
              (std::vector<std::string>{"X: 1.0000000000", "Y: 5.0000000000"}));

    g.m_stMag.m_iSearchStep = 1;  // point 1 lies outside: on to point 2
    g.GetSearchLineBmp(&dc);
    EXPECT_EQ(g.m_stMag.m_iSearchPoint, 2);
    EXPECT_TRUE(has_call(dc.calls(), "SelectObject(CPen(0,2,0x0000FF))"));
    // Point 2 has x = 3, hence pixel 30, and the line spans the full height of the plot area.
    EXPECT_TRUE(has_call(dc.calls(), "MoveTo(30,0)"));
    EXPECT_TRUE(has_call(dc.calls(), "LineTo(30,100)"));
}

TEST_F(ContainerTest, CrossHairOnTheTopEdgeHasOnlyItsVerticalLine) {
    CGraphInfo& g = SearchRegion(container_, make_plot({5, 10}));
    CRecordingDC dc;
    g.GetSearchLineBmp(&dc);
    // y = 10 is the upper end of the range and maps to pixel row 0, the top edge, where the
    // horizontal line is left out. The whole call list is compared, so an extra line would fail
    // the test.
    EXPECT_EQ(dc.calls(), (std::vector<std::string>{"SelectObject(CPen(0,2,0x0000FF))", "MoveTo(50,0)",
                                                    "LineTo(50,100)", "SelectObject(CPen(0,0,0x000000))"}));
}

TEST_F(ContainerTest, SearchOverSeveralRegionsWritesEmptyValuesForAHiddenPoint) {
    CGraphInfo& g = SearchRegion(container_, make_plot({50, 5}));
    g.m_Title.SetText("Speed");
    CTextInfo old;
    old.AddSTR("old");
    container_.SetTextInfo(old);
    CRecordingDC dc;
    // x = 50 lies outside 0..10, so the point is hidden: the labels appear without values and
    // nothing is drawn. The argument 1 replaces the old text.
    g.GetPlSearchLineBmp(&dc, 1);
    EXPECT_EQ(lines_of(container_), (std::vector<std::string>{"Speed", "X:", "Y:", " "}));
    EXPECT_TRUE(dc.calls().empty());
    // With 0 the read-out is appended instead, giving 4 + 4 = 8 lines. Regions searched in turn
    // can thus stack their blocks.
    g.GetPlSearchLineBmp(&dc, 0);
    EXPECT_EQ(lines_of(container_).size(), 8u);
}

// The gain region's plot runs over 100, 150, 250 and 300 Hz.
TEST_F(ContainerTest, FrequencyCursorStartsOnTheKeptVibrationPeak) {
    CGraphInfo gain;
    gain.m_iGraphType = graph::kGraphLog;
    set_range(gain.m_AxisX, 10, 1000);
    set_range(gain.m_AxisY, -50, 50);
    add_plot(gain, make_plot({100, 1, 150, 3, 250, 5, 300, 2}));
    gain.m_stMag.m_iSearchPlot = 0;
    // The phase region shares the gain's frequencies, so one point index serves both; a different
    // y at point 2 shows which region a value came from.
    CGraphInfo phase = gain;
    phase.m_GraphData.GetAt(0).m_DPointAry[2].y = -90;
    container_.AddGraphInfo(gain, -1);
    container_.AddGraphInfo(phase, -1);
    CGraphInfo& g = *container_.GetGraphInfoPtr(0);
    CGraphInfo& p = *container_.GetGraphInfoPtr(1);
    // Both areas span the same x pixels, one above the other, as one cursor through both needs.
    g.m_rcPlot = CRect(0, 0, 200, 100);
    p.m_rcPlot = CRect(0, 100, 200, 200);

    CTextInfo text;
    text.AddSTR("Vib. Peaks :");
    text.AddSTR("150.00[Hz], 3.00[dB]");
    text.AddSTR("250.00[Hz], 5.00[dB]");
    text.AddSTR("");
    container_.SetTextInfo(text);
    container_.SetShowCursorFlag(1);
    // From point 0 a plain step would reach point 1, at 150 Hz. Landing on point 2 shows that the
    // first call takes its start from the peak list in the text, where 250 Hz has the larger gain.
    g.m_stMag.m_iSearchStep = 1;
    CRecordingDC dc;
    g.GetSearchLineBmp2(&dc, &p, 0);

    EXPECT_EQ(g.m_stMag.m_iSearchPoint, 2);
    EXPECT_EQ(p.m_stMag.m_iSearchPoint, 2);
    // The partner region's step is cleared as well, so it does not move by itself later.
    EXPECT_EQ(p.m_stMag.m_iSearchStep, 0);
    EXPECT_EQ(container_.GetFirstTimeFlag(), 0);
    const std::vector<std::string> lines = lines_of(container_);
    // The four peak lines stay and four cursor lines follow them.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "Cursor :");
    EXPECT_EQ(lines[5], "Frequency : 250.00[Hz]");
    EXPECT_EQ(lines[6], "Gain : 5.00 [dB]");
    EXPECT_EQ(lines[7], "Phase : -90.00[deg]");

    // A later step moves on and replaces the read-out under "Cursor :".
    g.m_stMag.m_iSearchStep = 1;
    // The first-time flag is now 0, so the step counts from the current point: 2 + 1 = 3, at 300
    // Hz. The total stays at 8 lines, not 12.
    g.GetSearchLineBmp2(&dc, &p, 0);
    EXPECT_EQ(g.m_stMag.m_iSearchPoint, 3);
    EXPECT_EQ(lines_of(container_).size(), 8u);
    EXPECT_EQ(lines_of(container_)[5], "Frequency : 300.00[Hz]");

    // Called on a region, but the flag it clears is the owner container's.
    g.ShowCursorFlagOFF();
    EXPECT_EQ(container_.GetShowCursorFlag(), 0);
}
