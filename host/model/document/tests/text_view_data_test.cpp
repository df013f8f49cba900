// The text view's table in the time mode: texts, lines, selection and clearing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/document/text_view_data.h"
#include "platform/codec.h"

namespace {

class FakeSource : public document::TextViewSource {
public:
    int GetActivePage() const override { return page; }
    bool IsCtrlInOutType(int slot) const override { return ctrl.count(slot) != 0; }
    // Id 1 means no conversion and id 2 a difference of two data sources. The default diffSlot of
    // -1 matches no table slot, so every wave starts without a conversion.
    LONG GetConvTypeID(int slot) const override { return slot == diffSlot ? 2 : conv; }
    int IsDispMinMax() const override { return detailed; }
    const CGraphInfo* GetGraph0() const override { return hasGraph ? &graph : nullptr; }

    int page = 1;
    std::set<int> ctrl;
    LONG conv = 1;
    int diffSlot = -1;
    int detailed = 1;
    bool hasGraph = true;
    CGraphInfo graph;
};

std::vector<std::string> lines(const CTextViewData& data) {
    std::vector<std::string> out;
    for (int n = 0; n < data.GetLineCount(); ++n) {
        CString line;
        data.GetLine(n, line);
        out.push_back(platform::codec::to_utf8(line.view()));
    }
    return out;
}

// The table is given the address of source, so a copied Fixture would still point at the
// original's source. Declaring source first makes it outlive data, since members are destroyed in
// reverse order.
struct Fixture {
    Fixture() { data.SetDocument(&source); }
    FakeSource source;
    CTextViewData data;
};

// Gives a measured wave exactly four lines: number with division value, label, Data1 and Max. The
// line indexes expected further down rest on that count.
void fill_wave(CTextViewData& data, int slot) {
    data.SetWaveNo(slot, slot + 1);
    data.SetWaveUnit(slot, "r/min");
    data.SetWaveLabel(slot, "Speed");
    data.SetData1Name(slot, "FB");
    data.SetOneDivValue(slot, 0.5);
    data.SetMax(slot, 1.25);
}

TEST(TextViewData, EmptyObjectBuildsNoLineAndTheTitleAloneIsTheOnlyLine) {
    Fixture f;
    f.data.BuildLines(1);
    EXPECT_EQ(f.data.GetLineCount(), 0);
    f.data.SetGraphTitle("SAMPLING DATA");
    f.data.BuildLines(1);
    EXPECT_EQ(lines(f.data), std::vector<std::string>{"SAMPLING DATA"});
    EXPECT_EQ(f.data.GetLineWave(0), -1);
    EXPECT_EQ(f.data.GetLineWave(1), -1);
}

TEST(TextViewData, HeaderTextsAndTheirNumberForms) {
    Fixture f;
    f.data.SetPageRange(2);
    // Times are cut to four decimals, not rounded: 0.123456 shows as 0.1234, where rounding would
    // give 0.1235.
    f.data.SetCursorATime(0.123456);
    f.data.SetCursorBTime(1.5);
    f.data.SetCursorDiffTime(0.01);
    f.data.SetFrequency(100.0);
    f.data.BuildLines(2);
    EXPECT_EQ(lines(f.data), (std::vector<std::string>{"No.9 - 16", "A: 0.1234[sec]",
                                                       "B: 1.5000[sec]",
                                                       "B-A: 0.0100[sec] (100.0000[Hz])"}));
    // A frequency of zero is shown as N/A instead of a number.
    f.data.SetFrequency(0.0);
    f.data.BuildLines(2);
    EXPECT_EQ(lines(f.data).back(), "B-A: 0.0100[sec] (N/A[Hz])");
}

TEST(TextViewData, ValuePerDivisionDropsTrailingZeros) {
    Fixture f;
    const struct {
        double value;
        const char* text;
    } cases[] = {{2.0, "2"}, {0.25, "0.25"}, {1.5e-7, "0"}, {-0.5, "-0.5"}, {1234.5678, "1234.5678"}};
    // 1.5e-7 is too small for the decimals kept, so only zeros remain and the text shrinks to "0"
    // with no point left behind.
    for (const auto& c : cases) {
        f.data.SetOneDivValue(3, c.value);
        EXPECT_EQ(f.data.GetRow(3).strOneDiv, CString(c.text)) << c.value;
    }
}

TEST(TextViewData, CursorValuesOfControlWavesAreWholeNumbers) {
    Fixture f;
    f.source.ctrl = {0};
    f.data.SetValA(0, 3.9);
    // Measured values are rounded to six decimals, giving 1.234568, while the control wave's 3.9
    // above is truncated to 3.
    f.data.SetValA(1, 1.23456789);
    f.data.SetValB(1, -2.5);
    EXPECT_EQ(f.data.GetRow(0).strValA, CString("  ValA : 3"));
    EXPECT_EQ(f.data.GetRow(1).strValA, CString("  ValA : 1.234568"));
    EXPECT_EQ(f.data.GetRow(1).strValB, CString("  ValB : -2.500000"));
    // Measured columns and the division value are not written for control waves.
    f.data.SetMax(0, 1.0);
    f.data.SetOneDivValue(0, 1.0);
    EXPECT_TRUE(f.data.GetRow(0).strMax.IsEmpty());
    EXPECT_TRUE(f.data.GetRow(0).strOneDiv.IsEmpty());
}

TEST(TextViewData, DetailedDisplayOffLeavesMeasuredColumnsAsTheyWere) {
    Fixture f;
    f.data.SetMaxWithTime(2, 4.5, 0.123456);
    EXPECT_EQ(f.data.GetRow(2).strMax, CString("  Max  : 4.500000 (0.1234[sec])"));
    f.source.detailed = 0;
    // The 9.0 differs from the stored 4.5, so a setter that still wrote would show up in the text.
    f.data.SetMax(2, 9.0);
    f.data.SetMin(2, 9.0);
    f.data.SetPeakToPeak(2, 9.0);
    f.data.SetAverage(2, 9.0);
    f.data.SetRms(2, 9.0);
    EXPECT_EQ(f.data.GetRow(2).strMax, CString("  Max  : 4.500000 (0.1234[sec])"));
    EXPECT_TRUE(f.data.GetRow(2).strMin.IsEmpty());
    EXPECT_TRUE(f.data.GetRow(2).strRms.IsEmpty());
}

TEST(TextViewData, RowSettersIgnoreSlotsOutsideTheTable) {
    Fixture f;
    // The table has slots 0 to 31, so 32 is the first index past its end.
    f.data.SetWaveNo(32, 33);
    f.data.SetWaveNo(-1, 0);
    f.data.SetWaveSelected(-5, 1);
    for (int s = 0; s < 32; ++s) {
        EXPECT_TRUE(f.data.GetRow(s).strWaveNo.IsEmpty());
    }
}

TEST(TextViewData, WaveLinesFollowTheColumnOrderAndTheConversionRules) {
    Fixture f;
    f.source.diffSlot = 1;
    fill_wave(f.data, 1);
    f.data.SetConvName(1, "Diff");
    f.data.SetData2Name(1, "CMD");
    f.data.SetValA(1, 1.0);
    f.data.SetMin(1, -1.0);
    fill_wave(f.data, 2);
    f.data.SetConvName(2, "None");  // id 1: no conversion, not listed
    f.data.SetData2Name(2, "CMD");  // only for a difference
    f.source.ctrl = {5};
    f.data.SetWaveNo(5, 6);
    f.data.SetData1Name(5, "IN");
    fill_wave(f.data, 9);  // page 2: not listed on page 1
    // Column order is fixed and independent of call order: fill_wave set Max before ValA was set,
    // yet ValA is listed first.
    f.data.BuildLines(1);
    EXPECT_EQ(lines(f.data),
              (std::vector<std::string>{
                  "No.2  0.5 [r/min] /div", "  Speed", "  Data1: FB", "  Conv : Diff",
                  "  Data2: CMD", "  ValA : 1.000000", "  Max  : 1.250000",
                  "  Min  : -1.000000", "No.3  0.5 [r/min] /div", "  Speed", "  Data1: FB",
                  "  Max  : 1.250000", "No.6", "  Data1: IN"}));
    EXPECT_EQ(f.data.GetLineWave(0), 1);
    EXPECT_EQ(f.data.GetLineWave(13), 5);
    CString all;
    f.data.GetAllText(all);
    // The last line ends in CR LF too.
    EXPECT_EQ(all.Right(12), CString("  Data1: IN\r\n").Right(12));
    // "No.2  0.5 [r/min] " takes 18 characters, so "/div" starts at index 18.
    EXPECT_EQ(all.Find("/div\r\n  Speed\r\n"), 18);
}

TEST(TextViewData, SelectionEnclosesExactlyTheLinesOfTheSelectedWave) {
    Fixture f;
    f.data.SetGraphTitle("T");
    fill_wave(f.data, 0);
    fill_wave(f.data, 3);
    f.data.BuildLines(1);
    EXPECT_EQ(f.data.GetFirstSelectedLine(), -1);
    int slot = 0;
    EXPECT_FALSE(f.data.GetSelectedWave(slot));
    // A failed query overwrites the caller's slot with -1.
    EXPECT_EQ(slot, -1);

    f.data.SelectWave(3, -1);
    f.data.BuildLines(1);
    EXPECT_EQ(f.data.GetFirstSelectedLine(), 5);
    EXPECT_EQ(f.data.GetLastSelectedLine(), 8);
    EXPECT_TRUE(f.data.GetSelectedWave(slot));
    EXPECT_EQ(slot, 3);

    EXPECT_FALSE(f.data.SelectWaveAtLine(0));  // the title
    EXPECT_TRUE(f.data.SelectWaveAtLine(2));
    EXPECT_EQ(f.data.GetFirstSelectedLine(), 1);
    EXPECT_EQ(f.data.GetLastSelectedLine(), 4);
    EXPECT_EQ(f.data.GetRow(3).bSelected, 0);
}

TEST(TextViewData, SelectedWaveColourComesFromGraphZero) {
    Fixture f;
    // Four plots cover slots 0 to 3, so slot 2 has a pen colour and slot 6 falls back to the
    // default 0xFF0000.
    f.source.graph.m_GraphData.MakePlotData(4);
    f.source.graph.m_GraphData.SetPenCol(2, 0x00FF00);
    EXPECT_EQ(f.data.GetSelectedWaveColor(), 0xFF0000u);
    f.data.SelectWave(2, -1);
    EXPECT_EQ(f.data.GetSelectedWaveColor(), 0x00FF00u);
    f.data.SelectWave(6, -1);  // beyond graph 0's plots
    EXPECT_EQ(f.data.GetSelectedWaveColor(), 0xFF0000u);
    // Slot 2 has a plot with its own colour, so only the missing graph can explain the default
    // here.
    f.source.hasGraph = false;
    f.data.SelectWave(2, -1);
    EXPECT_EQ(f.data.GetSelectedWaveColor(), 0xFF0000u);
}

TEST(TextViewData, ClearKeepSelectionKeepsSelectionsOnOtherPages) {
    Fixture f;
    f.data.SelectWave(12, 2);
    // Slot 12 lies on page 2, and selecting slot 1 with page 1 leaves it selected.
    f.data.SelectWave(1, 1);
    fill_wave(f.data, 1);
    f.data.ClearKeepSelection();
    EXPECT_TRUE(f.data.GetRow(1).strWaveNo.IsEmpty());
    EXPECT_EQ(f.data.GetRow(1).bSelected, 1);
    EXPECT_EQ(f.data.GetRow(12).bSelected, 1);
    f.data.ClearAll();
    EXPECT_EQ(f.data.GetRow(12).bSelected, 0);
}

TEST(TextViewData, ResettingCursorValuesRestoresThePlotExtremes) {
    Fixture f;
    CGraphData& g = f.source.graph.m_GraphData;
    g.MakePlotData(2);
    // Each point is a time and a value; the extremes come from the values, -2 and 3, so peak to
    // peak is 5.
    g.AddDPointArray(0, {0.0, -2.0});
    g.AddDPointArray(0, {1.0, 3.0});
    fill_wave(f.data, 0);
    fill_wave(f.data, 1);
    f.data.SetValA(0, 1.0);
    f.data.SetAverage(0, 1.0);
    f.data.SetCursorATime(0.5);
    f.data.ResetCursorValues();
    const tagTEXT_VIEW_WAVE_DATA& row = f.data.GetRow(0);
    EXPECT_TRUE(row.strValA.IsEmpty());
    EXPECT_TRUE(row.strAverage.IsEmpty());
    EXPECT_EQ(row.strMax, CString("  Max  : 3.000000"));
    EXPECT_EQ(row.strMin, CString("  Min  : -2.000000"));
    EXPECT_EQ(row.strPeakToPeak, CString("  P-P  : 5.000000"));
    // The 1.25 from fill_wave is removed, not kept, when the plot has nothing to measure.
    EXPECT_TRUE(f.data.GetRow(1).strMax.IsEmpty());  // no points
    // No BuildLines call precedes this, so the reset rebuilt the lines itself; the cursor A header
    // is gone, leaving the wave first.
    EXPECT_EQ(lines(f.data).front(), "No.1  0.5 [r/min] /div");

    CTextViewData orphan;  // without a document nothing happens
    orphan.SetCursorATime(1.0);
    orphan.BuildLines(1);
    orphan.ResetCursorValues();
    // The remaining line is the cursor A time, which a reset with a document would have removed.
    EXPECT_EQ(orphan.GetLineCount(), 1);
}

}  // namespace
