// host/model/document/text_view_data.cpp
#include "host/model/document/text_view_data.h"

#include "graph/graph_info.h"
#include "commfunc/common_calc.h"
#include "commfunc/string_conv.h"
#include "host/model/document/doc_strings.h"

namespace document {
// Builds the text shown beside a graph: header lines for title, page range and cursors, then a
// block of lines for each wave slot of the active page. The Set methods only store formatted
// pieces in header strings and in one row per slot, and BuildLines must run afterwards to turn
// them into lines. Each line remembers its slot, so a line can be mapped back to a wave and the
// selected wave's line range can be tracked. The source supplies the active page, the slot kinds
// and the graph, and it may be null.
TextViewSource::~TextViewSource() = default;
}  // namespace document

namespace {

using document::doc_string;

// Ids handed to doc_string, which supplies the labels, units and brackets; the text around the
// numbers is not spelled out in the code below.
constexpr UINT kIdsNo = 61554;
constexpr UINT kIdsDash = 61555;
constexpr UINT kIdsA = 61556;
constexpr UINT kIdsB = 61557;
constexpr UINT kIdsBA = 61558;
constexpr UINT kIdsSec = 61559;
constexpr UINT kIdsHz = 61560;
constexpr UINT kIdsOpen = 61561;
constexpr UINT kIdsClose = 61562;
constexpr UINT kIdsData1 = 61563;
constexpr UINT kIdsData2 = 61564;
constexpr UINT kIdsValA = 61565;
constexpr UINT kIdsValB = 61566;
constexpr UINT kIdsMax = 61567;
constexpr UINT kIdsMin = 61568;
constexpr UINT kIdsParenOpen = 61569;
constexpr UINT kIdsParenClose = 61570;
constexpr UINT kIdsPeakToPeak = 61571;
constexpr UINT kIdsAverage = 61572;
constexpr UINT kIdsRms = 61573;
constexpr UINT kIdsNotAvailable = 61579;
constexpr UINT kIdsPerDiv = 61588;
constexpr UINT kIdsConv = 61589;
// COLORREF holds blue in its high colour byte, so this fallback is pure blue.
constexpr COLORREF kNoSelectionColour = 0xFF0000;

// Rounds to six decimals first and then prints exactly six, so 1.5 becomes "1.500000".
CString measured_text(double v) {
    CString text;
    text.Format("%.6f", CommFunc::CCommonCalc::CalcFloatRound(v, 6));
    return text;
}

CString time_text(double t) { return CommFunc::CStringConv::ConvDoubleToStrCut(t, 5); }

// Unlike measured_text, this drops trailing zeros: 2.5 goes from "2.500000" to "2.5", and 100 from
// "100.000000" to "100".
CString one_div_text(double v) {
    CString text;
    text.Format("%.6f", v);
    // Trimming is only right after a decimal point; a text without one, such as an infinity, is
    // returned as printed.
    if (text.Find('.') < 0) {
        return text;
    }
    // The loop stops at the point, so zeros of the whole part survive: "100.000000" becomes "100."
    // here, and the next step removes the point.
    while (text.GetLength() > 1 && text[text.GetLength() - 1] == '0') {
        text.Delete(text.GetLength() - 1);
    }
    if (text.GetLength() > 1 && text[text.GetLength() - 1] == '.') {
        text.Delete(text.GetLength() - 1);
    }
    return text;
}

CString with_time(UINT label, double v, double t) {
    return doc_string(label) + measured_text(v) + doc_string(kIdsParenOpen) + time_text(t) +
           doc_string(kIdsSec) + doc_string(kIdsParenClose);
}

}  // namespace

CTextViewData::CTextViewData() { ClearAll(); }

CTextViewData::~CTextViewData() = default;

// Falls back to page 1 without a source or when the source reports a page out of range. Callers
// index m_Rows from this result unchecked, so the range check keeps them inside the kTextSlots
// rows.
int CTextViewData::ActivePage() const {
    const int page = m_pSource != nullptr ? m_pSource->GetActivePage() : 1;
    return page >= 1 && page <= document::kTextSlots / document::kSlotsPerPage ? page : 1;
}

// Without a source no slot counts as a control signal, so its values are formatted as measured
// numbers.
bool CTextViewData::IsCtrl(int i) const {
    return m_pSource != nullptr && m_pSource->IsCtrlInOutType(i);
}

// Gate for the maximum, minimum, peak-to-peak, average and RMS columns. IsRow is tested first so
// that the source is not asked about an invalid slot; without a source these columns are not
// filled.
bool CTextViewData::ShowsMeasured(int i) const {
    return IsRow(i) && !IsCtrl(i) && m_pSource != nullptr && m_pSource->IsDispMinMax() == 1;
}

void CTextViewData::SetGraphTitle(const CString& title) { m_strGraphTitle = title; }

void CTextViewData::SetPageRange(int page) {
    CString first;
    CString last;
    // Slot numbers are shown from 1 with eight to a page, so page 2 gives 9 and 16.
    first.Format("%d", 8 * page - 7);
    last.Format("%d", 8 * page);
    m_strPageRange = doc_string(kIdsNo) + first + doc_string(kIdsDash) + last;
}

void CTextViewData::SetCursorATime(double t) {
    m_strCursorATime = doc_string(kIdsA) + time_text(t) + doc_string(kIdsSec);
}

void CTextViewData::SetCursorBTime(double t) {
    m_strCursorBTime = doc_string(kIdsB) + time_text(t) + doc_string(kIdsSec);
}

void CTextViewData::SetCursorDiffTime(double dt) {
    // The trailing space separates this text from the frequency, which BuildLines appends on the
    // same line.
    m_strCursorDiff = doc_string(kIdsBA) + time_text(dt) + doc_string(kIdsSec) + " ";
}

void CTextViewData::SetFrequency(double f) {
    // A frequency of exactly zero is shown as the "not available" text instead of a number.
    const CString value = f == 0.0 ? doc_string(kIdsNotAvailable) : time_text(f);
    // The Hz string serves as the format pattern and takes the value as its one string argument.
    m_strFrequency.Format(doc_string(kIdsHz).GetString(), value.GetString());
}

void CTextViewData::SetWaveNo(int i, int n) {
    if (!IsRow(i)) {
        return;
    }
    CString number;
    number.Format("%d", n);
    m_Rows[i].strWaveNo = doc_string(kIdsNo) + number;
}

void CTextViewData::SetWaveUnit(int i, const CString& unit) {
    if (IsRow(i)) {
        m_Rows[i].strUnit = doc_string(kIdsOpen) + unit + doc_string(kIdsClose);
    }
}

void CTextViewData::SetWaveLabel(int i, const CString& name) {
    // An empty name leaves the earlier label in place; it does not clear it.
    if (IsRow(i) && !name.IsEmpty()) {
        m_Rows[i].strLabel = CString("  ") + name;
    }
}

void CTextViewData::SetConvName(int i, const CString& name) {
    // With a source, a slot without conversion gets no conversion line. Without a source the type
    // is unknown and the name is accepted.
    if (IsRow(i) && (m_pSource == nullptr || m_pSource->GetConvTypeID(i) != document::kConvNone)) {
        m_Rows[i].strConv = doc_string(kIdsConv) + name;
    }
}

void CTextViewData::SetData1Name(int i, const CString& name) {
    if (IsRow(i)) {
        m_Rows[i].strData1 = doc_string(kIdsData1) + name;
    }
}

void CTextViewData::SetData2Name(int i, const CString& name) {
    // Only a difference conversion has a second operand to name, so here a source is required,
    // unlike in SetConvName.
    if (IsRow(i) && m_pSource != nullptr &&
        m_pSource->GetConvTypeID(i) == document::kConvDifference) {
        m_Rows[i].strData2 = doc_string(kIdsData2) + name;
    }
}

// Shared by both cursors; the member pointer picks the row's column and the label id its prefix.
void CTextViewData::SetCursorValue(int i, CString tagTEXT_VIEW_WAVE_DATA::*column, UINT label,
                                   double v) {
    if (!IsRow(i)) {
        return;
    }
    CString value;
    if (IsCtrl(i)) {
        // Control signals are shown as whole numbers; the cast cuts towards zero, so 1.9 appears
        // as 1.
        value.Format("%d", static_cast<int>(v));
    } else {
        value = measured_text(v);
    }
    m_Rows[i].*column = doc_string(label) + value;
}

void CTextViewData::SetMeasured(int i, CString tagTEXT_VIEW_WAVE_DATA::*column,
                                const CString& text) {
    if (ShowsMeasured(i)) {
        m_Rows[i].*column = text;
    }
}

void CTextViewData::SetValA(int i, double v) {
    SetCursorValue(i, &tagTEXT_VIEW_WAVE_DATA::strValA, kIdsValA, v);
}

void CTextViewData::SetValB(int i, double v) {
    SetCursorValue(i, &tagTEXT_VIEW_WAVE_DATA::strValB, kIdsValB, v);
}

// Writes the same column as SetMax, so whichever of the two is called last decides whether the
// time is shown.
void CTextViewData::SetMaxWithTime(int i, double v, double t) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strMax, with_time(kIdsMax, v, t));
}

void CTextViewData::SetMinWithTime(int i, double v, double t) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strMin, with_time(kIdsMin, v, t));
}

void CTextViewData::SetMax(int i, double v) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strMax, doc_string(kIdsMax) + measured_text(v));
}

void CTextViewData::SetMin(int i, double v) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strMin, doc_string(kIdsMin) + measured_text(v));
}

void CTextViewData::SetPeakToPeak(int i, double v) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strPeakToPeak,
                doc_string(kIdsPeakToPeak) + measured_text(v));
}

void CTextViewData::SetAverage(int i, double v) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strAverage,
                doc_string(kIdsAverage) + measured_text(v));
}

void CTextViewData::SetRms(int i, double v) {
    SetMeasured(i, &tagTEXT_VIEW_WAVE_DATA::strRms, doc_string(kIdsRms) + measured_text(v));
}

// Not tied to the min/max display switch: the scale belongs to the head line, which BuildLines
// writes without it for control slots.
void CTextViewData::SetOneDivValue(int i, double v) {
    if (IsRow(i) && !IsCtrl(i)) {
        m_Rows[i].strOneDiv = one_div_text(v);
    }
}

// Only the value 1 counts as selected elsewhere. The selected line range does not follow until
// BuildLines runs.
void CTextViewData::SetWaveSelected(int i, int flag) {
    if (IsRow(i)) {
        m_Rows[i].bSelected = flag;
    }
}

// Empty texts produce no line, which is how unset columns vanish from the view. Both arrays must
// grow together, since line n belongs to slot m_LineWaves[n]; header lines pass -1.
void CTextViewData::AddLine(const CString& line, int wave) {
    if (line.IsEmpty()) {
        return;
    }
    const int index = static_cast<int>(m_Lines.Add(line));
    m_LineWaves.Add(wave);
    if (wave >= 0 && m_Rows[wave].bSelected == 1) {
        if (m_iFirstSelLine < 0) {
            m_iFirstSelLine = index;
        }
        m_iLastSelLine = index;
    }
}

void CTextViewData::BuildLines([[maybe_unused]] long page) {
    // The lines always follow the active page; callers pass it.
    m_Lines.RemoveAll();
    m_LineWaves.RemoveAll();
    m_iFirstSelLine = -1;
    m_iLastSelLine = -1;
    AddLine(m_strGraphTitle, -1);
    AddLine(m_strPageRange, -1);
    AddLine(m_strCursorATime, -1);
    AddLine(m_strCursorBTime, -1);
    // The frequency shares the line of the cursor difference, so it is not shown while that
    // difference is empty.
    if (!m_strCursorDiff.IsEmpty()) {
        AddLine(m_strCursorDiff + m_strFrequency, -1);
    }
    const int first = (ActivePage() - 1) * document::kSlotsPerPage;
    for (int s = first; s < first + document::kSlotsPerPage; ++s) {
        const tagTEXT_VIEW_WAVE_DATA& row = m_Rows[s];
        CString head;
        // A row without a wave number keeps an empty head, which AddLine then skips.
        if (!row.strWaveNo.IsEmpty()) {
            head = IsCtrl(s) ? row.strWaveNo
                             : row.strWaveNo + "  " + row.strOneDiv + " " + row.strUnit +
                                   doc_string(kIdsPerDiv);
        }
        // The order of this array is the order of the lines on screen. All lines of a slot are
        // added in one run, which SelectWave relies on.
        const CString* const texts[] = {&head, &row.strLabel, &row.strData1, &row.strConv, &row.strData2, &row.strValA,
              &row.strValB, &row.strMax, &row.strMin, &row.strPeakToPeak, &row.strAverage,
              &row.strRms};
        for (const CString* text : texts) {
            AddLine(*text, s);
        }
    }
}

// An index out of range leaves the caller's string untouched.
void CTextViewData::GetLine(int n, CString& out) const {
    if (n >= 0 && n < GetLineCount()) {
        out = m_Lines.GetAt(n);
    }
}

// Returns -1 for header lines and for an index out of range alike, so callers need one test for
// "no wave here".
int CTextViewData::GetLineWave(int n) const {
    return n >= 0 && n < GetLineCount() ? m_LineWaves.GetAt(n) : -1;
}

void CTextViewData::GetAllText(CString& out) const {
    out.Empty();
    for (int n = 0; n < GetLineCount(); ++n) {
        out += m_Lines.GetAt(n);
        out += "\r\n";
    }
}

// Looks only at the active page, so a wave selected on another page is not reported; slot is then
// set to -1.
BOOL CTextViewData::GetSelectedWave(int& slot) const {
    const int first = (ActivePage() - 1) * document::kSlotsPerPage;
    for (int s = first; s < first + document::kSlotsPerPage; ++s) {
        if (m_Rows[s].bSelected == 1) {
            slot = s;
            return TRUE;
        }
    }
    slot = -1;
    return FALSE;
}

COLORREF CTextViewData::GetSelectedWaveColor() const {
    int slot = -1;
    const CGraphInfo* graph = m_pSource != nullptr ? m_pSource->GetGraph0() : nullptr;
    // GetSelectedWave must come before the plot count test because it fills slot. The graph may
    // hold fewer plots than there are text slots.
    if (graph == nullptr || !GetSelectedWave(slot) || slot >= graph->m_GraphData.GetPlotCount()) {
        return kNoSelectionColour;
    }
    return graph->m_GraphData.GetPenCol(slot);
}

void CTextViewData::SelectWave(int slot, int page) {
    if (!IsRow(slot)) {
        return;
    }
    // A page of -1 stands for the active page; other pages outside the valid range are ignored.
    if (page == -1) {
        page = ActivePage();
    }
    if (page < 1 || page > document::kTextSlots / document::kSlotsPerPage) {
        return;
    }
    const int first = (page - 1) * document::kSlotsPerPage;
    // Keeps at most one selection per page and leaves other pages' flags alone. A slot that is not
    // on the given page clears the page's selection.
    for (int s = first; s < first + document::kSlotsPerPage; ++s) {
        m_Rows[s].bSelected = s == slot ? 1 : 0;
    }
    for (int n = 0; n < GetLineCount(); ++n) {
        if (m_LineWaves[n] != slot) {
            continue;
        }
        int last = n;
        while (last + 1 < GetLineCount() && m_LineWaves[last + 1] == slot) {
            ++last;
        }
        m_iFirstSelLine = n;
        if (last > n) {
            m_iLastSelLine = last;
        }
        break;
    }
}

BOOL CTextViewData::SelectWaveAtLine(int line) {
    const int wave = GetLineWave(line);
    if (wave == -1) {
        return FALSE;
    }
    SelectWave(wave, -1);
    // Rebuilding recomputes the selected line range from the flags just set.
    BuildLines(ActivePage());
    return TRUE;
}

void CTextViewData::ClearAll() {
    m_strGraphTitle.Empty();
    m_strPageRange.Empty();
    m_strCursorATime.Empty();
    m_strCursorBTime.Empty();
    m_strCursorDiff.Empty();
    m_strFrequency.Empty();
    // Removing the rows before resizing makes every row a fresh one; resizing alone would keep the
    // old texts. The source pointer is not touched.
    m_Rows.RemoveAll();
    m_Rows.SetSize(document::kTextSlots);
    m_Lines.RemoveAll();
    m_LineWaves.RemoveAll();
    m_iFirstSelLine = -1;
    m_iLastSelLine = -1;
}

void CTextViewData::ClearKeepSelection() {
    // The flags are copied out first because ClearAll replaces the rows that hold them.
    int selected[document::kTextSlots] = {};
    for (int s = 0; s < document::kTextSlots; ++s) {
        selected[s] = m_Rows[s].bSelected;
    }
    ClearAll();
    for (int s = 0; s < document::kTextSlots; ++s) {
        if (selected[s] == 1) {
            m_Rows[s].bSelected = 1;
        }
    }
}

// Drops everything that depended on the cursors, then refills the extremes from the whole plot and
// rebuilds the lines. Names, units, scales and selection stay. Without a source nothing changes.
void CTextViewData::ResetCursorValues() {
    if (m_pSource == nullptr) {
        return;
    }
    m_Lines.RemoveAll();
    m_LineWaves.RemoveAll();
    m_iFirstSelLine = -1;
    m_iLastSelLine = -1;
    m_strCursorATime.Empty();
    m_strCursorBTime.Empty();
    m_strCursorDiff.Empty();
    m_strFrequency.Empty();
    const CGraphInfo* graph = m_pSource->GetGraph0();
    const int first = (ActivePage() - 1) * document::kSlotsPerPage;
    for (int s = first; s < first + document::kSlotsPerPage; ++s) {
        tagTEXT_VIEW_WAVE_DATA& row = m_Rows[s];
        row.strValA.Empty();
        row.strValB.Empty();
        row.strAverage.Empty();
        row.strRms.Empty();
        tagDPOINT upper{};
        tagDPOINT lower{};
        // The extent is requested only for an effective wave; if either call fails, the three
        // columns are emptied so that no old values remain.
        if (graph != nullptr && graph->m_GraphData.IsEffectiveWave(s) != 0 &&
            graph->m_GraphData.GetPlotRect(s, &upper, &lower) != 0) {
            SetMax(s, upper.y);
            SetMin(s, lower.y);
            // An upper value of 5 and a lower one of -3 give a peak-to-peak of 8.
            SetPeakToPeak(s, upper.y - lower.y);
        } else {
            row.strMax.Empty();
            row.strMin.Empty();
            row.strPeakToPeak.Empty();
        }
    }
    BuildLines(ActivePage());
}
