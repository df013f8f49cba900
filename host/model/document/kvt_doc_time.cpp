// host/model/document/kvt_doc_time.cpp
// The time graph's commands: wave scales, zooms, the reference line,
// scrolling, pages, the text view's table and the droop display setting.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "commfunc/common_calc.h"
#include "commfunc/file_ctrl.h"
#include "host/model/axis_set_info.h"
#include "host/model/common_data.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/sampling_time_data.h"
#include "host/model/two_point_cursor.h"
#include "platform/number_text.h"
#include "platform/profile.h"

using namespace document;

namespace {

// Four pages of eight slots. Page p starts at slot (p - 1) * 8, so page 2 covers slots 8 to 15.
constexpr int kSlots = 32;
constexpr int kPageSlots = 8;
constexpr int kPages = 4;
// Used when the settings hold no width, and also handed to the droop dialog as its default.
constexpr double kDefaultDroopWidth = 50.0;

CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }

// Standard positions run per page: 2 for the first slot of each eight.
double standard_position(int slot) { return 2.0 + slot % kPageSlots; }

// The one-division value and standard value a wave starts with.
void default_scale(int slot, const CGraphData& data, const CQVAxisYSetInfo& y, double& oneDiv,
                   double& stdVal) {
    // Control in/out waves get a fixed scale, and neither the droop settings nor the data are
    // looked at.
    if (common().IsCtrlInOutType(slot)) {
        oneDiv = 1.2;
        stdVal = -0.1;
        return;
    }
    stdVal = 0.0;
    // The return width sets the division only if the flag is on and the width is positive;
    // otherwise the size of the data decides.
    if (y.GetDroopRetFlag() != 0 && y.GetReturnWidth() > 0.0) {
        oneDiv = y.GetReturnWidth();
        return;
    }
    tagDPOINT upper{};
    tagDPOINT lower{};
    double m = 0.0;
    if (data.GetPlotRect(slot, &upper, &lower) != 0) {
        // The larger distance from zero counts: an upper value of 3 and a lower one of -7.3 give m
        // = 7.3.
        m = std::max(std::fabs(upper.y), std::fabs(lower.y));
    }
    // A wave without a plot rectangle, or one that stays at zero, gets 10.0, which avoids a
    // division value of zero.
    oneDiv = m <= 0.0 ? 10.0 : CommFunc::CCommonCalc::CalcValidDigit(m, 2);
}

}  // namespace

void CKVTDoc::SetDefaultWaveScales(int redraw) {
    // Without a graph the pointer is null and each slot takes the branch for waves without data.
    const CGraphData* data = GetGraphCount() > 0 ? &m_Graphs[0].m_GraphData : nullptr;
    double largestX = 0.0;
    for (int s = 0; s < kSlots; ++s) {
        CQVAxisYSetInfo y;
        if (!common().GetAxisYSetInfo(s, y)) {
            continue;
        }
        const double r = standard_position(s);
        // Waves with data get position, standard value and division anew; SetActualVal comes last
        // because it follows from those fields.
        if (data != nullptr && data->IsEffectiveWaveDPointArray(s) != 0) {
            y.m_dStdPos = r;
            y.m_dActStdPos = r;
            double oneDiv = 0.0;
            double stdVal = 0.0;
            default_scale(s, *data, y, oneDiv, stdVal);
            y.m_dStdVal = stdVal;
            y.SetOneDivVal(oneDiv, 1);
            y.SetActualVal();
            tagDPOINT upper{};
            tagDPOINT lower{};
            if (data->GetPlotRect(s, &upper, &lower) != 0) {
                // Starts from 0, so the time axis is reset to the furthest right edge of the
                // waves, or to 0 if there is no data.
                largestX = std::max(largestX, upper.x);
            }
        } else {
            // A wave without data keeps its scale and chosen position; only the actual position
            // returns to the standard one.
            y.m_dActStdPos = r;
        }
        common().SetAxisYSetInfo(s, y);
    }
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    x.ResetAutoScaleInfo(largestX);
    common().SetAxisXSetInfo(x);
    if (redraw == 1) {
        m_pHost->RedrawGraph();
    }
}

// Rescales the slots marked 1 in changed and leaves the redraw to the caller. Slots beyond the end
// of the array count as unchanged.
void CKVTDoc::ApplyWaveScales(const CArray<int>& changed, int resetPositions) {
    if (GetGraphCount() == 0) {
        return;
    }
    const CGraphData& data = m_Graphs[0].m_GraphData;
    for (int s = 0; s < kSlots && s < changed.GetSize(); ++s) {
        CQVAxisYSetInfo y;
        if (data.IsEffectiveWave(s) == 0 || changed[s] != 1 || !common().GetAxisYSetInfo(s, y)) {
            continue;
        }
        const double r = standard_position(s);
        if (resetPositions == 1) {
            y.m_dStdPos = r;
        }
        double oneDiv = 0.0;
        double stdVal = 0.0;
        default_scale(s, data, y, oneDiv, stdVal);
        y.m_dStdVal = stdVal;
        y.SetOneDivVal(oneDiv, 1);
        // Exact comparison works here because an unmoved position holds the very value that
        // standard_position returns. A wave whose line was moved gets its actual limits from the
        // standard position instead.
        if (y.m_dStdPos == r) {
            y.SetActualVal();
        } else {
            y.SetActualMaxMinFromStdPos(r);
        }
        common().SetAxisYSetInfo(s, y);
    }
}

void CKVTDoc::AutoScaleWaves(int all, int page) {
    if (GetGraphCount() == 0 || !HasAnyPlotData()) {
        return;
    }
    const CGraphData& data = m_Graphs[0].m_GraphData;
    // Caps the loop in both cases. Page 2 with a highest wave of 11 runs from slot 8 to 11; a page
    // that lies wholly above the highest wave runs not at all.
    const int highest = data.GetEffectiveMaxWaveDPointArray();
    int first = 0;
    int last = highest;
    if (all != 1) {
        first = (page - 1) * kPageSlots;
        last = std::min(first + kPageSlots - 1, highest);
    }
    // Raises a negative start, as page 0 would give, to slot 0.
    for (int s = std::max(first, 0); s <= last && s < kSlots; ++s) {
        CQVAxisYSetInfo y;
        if (data.IsEffectiveWaveDPointArray(s) == 0 || !common().GetAxisYSetInfo(s, y)) {
            continue;
        }
        y.AutoScaleExec(common().IsCtrlInOutType(s) ? 1 : 0);
        common().SetAxisYSetInfo(s, y);
        // The table takes each new division value here, and its lines are built once after the
        // loop.
        m_TextViewData.SetOneDivValue(s, y.m_dOneDivVal);
    }
    m_TextViewData.BuildLines(page);
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    // The time axis is scaled along with the waves even when only one page was asked for.
    x.AutoScaleExec(0);
    common().SetAxisXSetInfo(x);
}

void CKVTDoc::OnAutoScale() {
    AutoScaleWaves(0, common().GetActiveGraphViewPages());
    m_pHost->UpdateAllViews();
    m_pHost->RedrawGraph();
}

void CKVTDoc::ZoomWaveVertically(double factor) {
    int slot = -1;
    CQVAxisYSetInfo y;
    // Works on the wave selected in the text view; control in/out waves keep their fixed scale.
    if (!m_TextViewData.GetSelectedWave(slot) || common().IsCtrlInOutType(slot) ||
        !common().GetAxisYSetInfo(slot, y)) {
        return;
    }
    const double d = y.m_dOneDivVal;
    // Doubling is refused when a doubled limit would leave the signed 32-bit range: a maximum of
    // 1.5e9 would become 3e9, above 2147483647.
    if (factor == 2.0 && (2.0 * y.m_dMaxVal > 2147483647.0 || 2.0 * y.m_dMinVal < -2147483648.0)) {
        return;
    }
    // Halving stops before the division falls below 1e-6.
    if (factor == 0.5 && d * 0.5 < 1e-6) {
        return;
    }
    double value = d * factor;
    y.SetOneDivVal(value, 0);
    common().SetAxisYSetInfo(slot, y);
    // The table gets the value read back from y after the call, not the plain product, so it shows
    // what the axis really holds.
    m_TextViewData.SetOneDivValue(slot, y.m_dOneDivVal);
    m_TextViewData.BuildLines(common().GetActiveGraphViewPages());
    m_pHost->UpdateAllViews();
    m_pHost->RedrawGraph();
}

void CKVTDoc::ZoomTimeAxis(double factor) {
    if (!HasAnyPlotData()) {
        return;
    }
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    if (factor == 0.5) {
        // A false result means the axis could not be zoomed in, and nothing is stored or redrawn.
        if (!x.ExecuteHZoomIn()) {
            return;
        }
    } else if (factor == 2.0) {
        const double minimum = x.m_dMinVal;
        // The left edge stays and the width doubles: 2 to 6 becomes 2 to 10.
        const double maximum = minimum + 2.0 * (x.m_dMaxVal - minimum);
        // Refused for a negative left edge, for a width no longer than one sampling cycle, and for
        // an end more than 100 times past the end of the data.
        if (minimum < 0.0 || maximum - minimum <= common().GetSamplTimeData().GetSamplCycleTime() ||
            maximum > 100.0 * x.m_dDataEnd) {
            return;
        }
        x.m_dOneDivVal = CommFunc::CCommonCalc::CalcOneDivVal(maximum, minimum);
        x.m_dMaxVal = maximum;
        // The actual maximum only grows here, so zooming out never cuts off a larger range set
        // before.
        x.m_dActMaxVal = std::max(x.m_dActMaxVal, maximum);
    } else {
        return;
    }
    common().SetAxisXSetInfo(x);
    m_pHost->RedrawGraph();
}

void CKVTDoc::MoveReferenceLine(bool up) {
    int slot = -1;
    CQVAxisYSetInfo y;
    if (!m_TextViewData.GetSelectedWave(slot) || !common().GetAxisYSetInfo(slot, y)) {
        return;
    }
    // Moving up calls DownStdPos and moving down calls UpStdPos. When the call reports no move,
    // nothing is stored or redrawn.
    if (up ? y.DownStdPos() : y.UpStdPos()) {
        common().SetAxisYSetInfo(slot, y);
        m_pHost->RedrawGraph();
    }
}

void CKVTDoc::ScrollTimeAxis(double dx) {
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    // Both limits shift by the same amount, so the visible width and the division stay as they
    // were.
    x.m_dMinVal += dx;
    x.m_dMaxVal += dx;
    common().SetAxisXSetInfo(x);
    m_pHost->RedrawGraph();
}

void CKVTDoc::SetActivePage(int page) {
    if (page < 1 || page > kPages) {
        return;
    }
    // Stored first, because UpdateTextViewData reads the active page again to choose its rows and
    // build its lines.
    common().SetActiveGraphViewPages(page);
    m_pHost->RedrawGraph();
    // With a cursor tool on, the table shows cursor values, otherwise the plain extremes; the
    // final 0 keeps the wave selection.
    UpdateTextViewData(1, IsToolModeOn(kToolCursor | kToolCursorLink) ? 1 : 0, page, 0);
}

// Fills the text view's table. Mode 0 shows maximum, minimum and peak to peak; mode 1 shows the
// cursor values; mode 2 refreshes only the readout during a drag; mode 3 fills in cursor values
// without clearing first. A page of -1 stands for the active one.
void CKVTDoc::UpdateTextViewData(int redraw, int cursorMode, int page, int clear) {
    if (GetGraphCount() == 0) {
        return;
    }
    if (page == -1) {
        page = common().GetActiveGraphViewPages();
    }
    if (cursorMode == 0 || cursorMode == 1) {
        if (clear == 1) {
            m_TextViewData.ClearAll();
        } else {
            m_TextViewData.ClearKeepSelection();
        }
    }
    CQVDrawSettingMng& settings = common().GetDrawSettingMng();
    const CGraphData& data = m_Graphs[0].m_GraphData;
    m_TextViewData.SetGraphTitle(settings.GetGraphTitleStr());
    m_TextViewData.SetPageRange(page);

    int wave = -1;
    const bool selected = m_TextViewData.GetSelectedWave(wave) != FALSE;
    // A selection is replaced when there is none or its wave has no data; the page's lowest wave
    // takes over.
    if (!selected || data.IsEffectiveWave(wave) == 0) {
        int found = 0;
        const int lowest = data.GetEffectiveMinWaveInPage(page, found);
        if (found != 0 || !selected) {
            m_TextViewData.SelectWave(lowest, page);
        } else {
            // Reached when a wave was selected but the page has none with data.
            m_TextViewData.SetWaveSelected(lowest, 0);
        }
        wave = lowest;
    }
    if (cursorMode == 1 || cursorMode == 2 || cursorMode == 3) {
        SetCursorReadout(wave);
    }
    // Names, units and statistics do not change while a cursor is dragged, so mode 2 leaves the
    // rows alone.
    if (cursorMode != 2) {
        const int first = (common().GetActiveGraphViewPages() - 1) * kPageSlots;
        const int highest = data.GetEffectiveMaxWave();
        for (int s = first; s < first + kPageSlots && s <= highest; ++s) {
            if (data.IsEffectiveWave(s) == 0) {
                continue;
            }
            // Slots count from 0 but the shown numbers from 1, so slot 8 appears as wave 9.
            m_TextViewData.SetWaveNo(s, s + 1);
            m_TextViewData.SetWaveUnit(s, settings.GetUnitStr(s));
            CQVAxisYSetInfo y;
            common().GetAxisYSetInfo(s, y);
            m_TextViewData.SetWaveLabel(s, y.m_strName);
            m_TextViewData.SetConvName(s, settings.GetConvTypeName(s));
            m_TextViewData.SetData1Name(s, settings.GetWaveName(s, 0));
            m_TextViewData.SetData2Name(s, settings.GetWaveName(s, 1));
            m_TextViewData.SetOneDivValue(s, y.m_dOneDivVal);
            if (cursorMode == 0) {
                tagDPOINT upper{};
                tagDPOINT lower{};
                if (data.GetPlotRect(s, &upper, &lower) != 0) {
                    m_TextViewData.SetMax(s, upper.y);
                    m_TextViewData.SetMin(s, lower.y);
                    // An upper value of 5 and a lower one of -3 give 8.
                    m_TextViewData.SetPeakToPeak(s, upper.y - lower.y);
                }
            } else {
                SetCursorStatistics(s);
            }
        }
    }
    m_TextViewData.BuildLines(common().GetActiveGraphViewPages());
    if (redraw == 1) {
        // While a cursor is dragged only the text view follows; the graph
        // view shows the moved cursors itself.
        if (cursorMode == 2) {
            m_pHost->InvalidateTextView();
        } else {
            m_pHost->UpdateAllViews();
        }
    }
}

void CKVTDoc::SetCursorReadout(int wave) {
    int a = 0;
    int b = 0;
    // If the drawer has no data indices for the wave, the readout is left untouched; otherwise the
    // overload with both indices fills it.
    if (common().Get2PointCursorDrawer().GetCursorDataIndex(wave, a, b)) {
        SetCursorReadout(wave, a, b);
    }
}

void CKVTDoc::SetCursorStatistics(int wave) {
    int a = 0;
    int b = 0;
    if (common().Get2PointCursorDrawer().GetCursorDataIndex(wave, a, b)) {
        SetCursorStatistics(wave, a, b);
    }
}

void CKVTDoc::OnDroopDisplaySetting() {
    const CString file = CommFunc::CFileCtrl::GetLocalDirPath() + "KVT.ini";
    char text[64] = {};
    GetPrivateProfileString("GraphSetting", "Droop_Return", "", text, sizeof text, file);
    const std::string_view flagText(text);
    int flag = 1;
    // Only a text made wholly of digits is read as the flag. An empty entry or one such as "-1"
    // keeps the default of 1.
    if (!flagText.empty() &&
        std::all_of(flagText.begin(), flagText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        flag = platform::numtext::atoi(flagText);
    }
    GetPrivateProfileString("GraphSetting", "Droop_Return_Width", "", text, sizeof text, file);
    // Only an empty entry falls back to 50; any other text goes through atof.
    double width = text[0] != '\0' ? platform::numtext::atof(text) : kDefaultDroopWidth;
    // The dialog changes flag and width in place, and leaving it without accepting writes nothing.
    if (!m_pHost->AskDroopReturn(flag, width, kDefaultDroopWidth)) {
        return;
    }
    // Any flag other than 1 is stored as 0. The width is written with six decimals, so 50 becomes
    // "50.000000".
    WritePrivateProfileString("GraphSetting", "Droop_Return", flag == 1 ? "1" : "0", file);
    WritePrivateProfileString("GraphSetting", "Droop_Return_Width",
                              platform::numtext::format("%f", width).c_str(), file);
}

void CKVTDoc::OnDrawSetting() {
    m_pHost->ShowDrawSettingDialog(common().GetActiveGraphViewPages());
}
