// host/shell/dialogs/config_graph_dlg.cpp
#include "host/shell/dialogs/config_graph_dlg.h"

#include "host/shell/dialogs/color_dialog.h"
#include "host/shell/dialogs/dialog_support.h"

using dialogs::cp932;
using dialogs::kStaticBase;
using platform::uikit::Kind;
using platform::uikit::kStyleNoTabStop;
using platform::uikit::kStyleReadOnly;

namespace {

// Figure types 1..5 are the combo's entries 0..4.
constexpr const char* kFigureNames[] = {"POINT", "CIRCLE", "CROSS", "TRIANGLE", "SQUARE"};

}  // namespace

CConfigGraphDlg::CConfigGraphDlg(CDialogLogic* parent) : CDialogLogic(kTemplate, parent) {
    SetWindowText(CString(u8"ｸﾞﾗﾌ設定"));
    AddControls({
        {kStaticBase + 1, Kind::Label, u8"ｸﾞﾗﾌﾀｲﾄﾙ", 0, 0},
        {kTitle, Kind::Edit, "", 0, 1, 3},
        {kStaticBase + 2, Kind::Label, u8"x 軸ﾗﾍﾞﾙ", 1, 0},
        {kXLabel, Kind::Edit, "", 1, 1, 2},
        {kXExponent, Kind::Check, u8"x 軸指数表示", 1, 3},
        {kStaticBase + 3, Kind::Label, u8"y 軸ﾗﾍﾞﾙ", 2, 0},
        {kYLabel, Kind::Edit, "", 2, 1, 2},
        {kYExponent, Kind::Check, u8"y 軸指数表示", 2, 3},
        {kZLabelCaption, Kind::Label, u8"z 軸ﾗﾍﾞﾙ", 3, 0},
        {kZLabel, Kind::Edit, "", 3, 1, 2},
        {kZExponent, Kind::Check, u8"z 軸指数表示", 3, 3},
        {kStaticBase + 4, Kind::Group, u8"ﾌﾟﾛｯﾄ設定", 4, 0, 4},
        {kPlot, Kind::Combo, "", 5, 0, 2},
        {kPlotLine, Kind::Check, u8"ﾌﾟﾛｯﾄﾗｲﾝ描画", 6, 0},
        {kLineSwatch, Kind::Edit, "", 6, 1, 1, kStyleNoTabStop | kStyleReadOnly},
        {kLineColor, Kind::Button, "Set Color", 6, 2},
        {kPlotFigure, Kind::Check, u8"ﾌﾟﾛｯﾄ点図形描画", 7, 0},
        {kFigure, Kind::Combo, "", 7, 1},
        {kFigureSwatch, Kind::Edit, "", 7, 2, 1, kStyleNoTabStop | kStyleReadOnly},
        {kFigureColor, Kind::Button, "Set Color", 7, 3},
        {kStaticBase + 5, Kind::Label, u8"ｸﾞﾘｯﾄﾞ表示色", 8, 0},
        {kGridSwatch, Kind::Edit, "", 8, 1, 1, kStyleNoTabStop | kStyleReadOnly},
        {kGridColor, Kind::Button, "Set Color", 8, 2},
        {IDOK, Kind::Button, "OK", 9, 0, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 9, 1},
        {kApply, Kind::Button, u8"適用", 9, 2},
    });
}

// UpdateData runs this in both directions: FALSE fills the controls from the members, TRUE reads
// all nine controls back. The members are only a staging area; the handlers below carry the values
// on into m_GraphInfo.
void CConfigGraphDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, kTitle, m_strTitle);
    DDX_Text(pDX, kXLabel, m_strXLabel);
    DDX_Text(pDX, kYLabel, m_strYLabel);
    DDX_Text(pDX, kZLabel, m_strZLabel);
    DDX_Check(pDX, kPlotLine, m_iPlotLine);
    DDX_Check(pDX, kPlotFigure, m_iPlotFigure);
    DDX_Check(pDX, kXExponent, m_iXExponent);
    DDX_Check(pDX, kYExponent, m_iYExponent);
    DDX_Check(pDX, kZExponent, m_iZExponent);
}

// Expects m_GraphInfo to be filled in before the dialog opens, since the combo entries, texts,
// check boxes and swatches are all taken from it here.
BOOL CConfigGraphDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    for (UINT id : {kTitle, kXLabel, kYLabel, kZLabel}) Controls().SetLimitText(id, kMaxLabel);
    for (const char* name : kFigureNames) Controls().AddString(kFigure, name);
    const CGraphData& data = m_GraphInfo.m_GraphData;
    const bool hasPlots = data.IsPlot() != 0;
    const bool threeD = m_GraphInfo.m_iGraphType == graph::kGraph3D;
    // A region without plots has nothing to edit: every control but Cancel is disabled, the z
    // controls are hidden, and the early return leaves the texts and the plot combo unfilled.
    if (!hasPlots) {
        for (UINT id : Controls().Ids()) {
            if (id != IDCANCEL) EnableControl(id, FALSE);
        }
        EnableControl(IDCANCEL, TRUE);
        for (UINT id : {kZExponent, kZLabel, kZLabelCaption}) ShowControl(id, FALSE);
        return TRUE;
    }
    // Entries are added in plot order, so the combo index is the plot index, which SelectedPlot
    // relies on. Only the visible number is one higher: plot 0 is listed as 1.
    for (int p = 0; p < data.GetPlotCount(); ++p) {
        CString entry;
        entry.Format("%s %d", dialogs::text(61468).GetString(), p + 1);
        Controls().AddString(kPlot, entry);
    }
    Controls().SetCurSel(kPlot, 0);
    m_strTitle = m_GraphInfo.m_Title.GetText();
    m_strXLabel = m_GraphInfo.m_AxisX.GetLabelText();
    m_strYLabel = m_GraphInfo.m_AxisY.GetLabelText();
    m_strZLabel = m_GraphInfo.m_AxisZ.GetLabelText();
    m_iXExponent = m_GraphInfo.m_AxisX.GetExponent();
    m_iYExponent = m_GraphInfo.m_AxisY.GetExponent();
    m_iZExponent = m_GraphInfo.m_AxisZ.GetExponent();
    // The members must hold the region's values before this call, because it copies them into the
    // controls.
    UpdateData(FALSE);
    ShowPlot();
    for (UINT id : {kZExponent, kZLabel, kZLabelCaption}) ShowControl(id, threeD);
    // The circle graph keeps its x and y labels editable; only the exponent check boxes are
    // locked.
    if (m_GraphInfo.m_iGraphType == graph::kGraphCircle) {
        EnableControl(kXExponent, FALSE);
        EnableControl(kYExponent, FALSE);
    }
    return TRUE;
}

// Gives the plot index, or -1 when nothing is selected or the index is past the last plot. Callers
// test for a negative result before they touch per-plot data.
int CConfigGraphDlg::SelectedPlot() const {
    const int p = Controls().GetCurSel(kPlot);
    return p >= 0 && p < m_GraphInfo.m_GraphData.GetPlotCount() ? p : -1;
}

void CConfigGraphDlg::ShowPlot() {
    const int p = SelectedPlot();
    if (p < 0) return;
    const CGraphData& data = m_GraphInfo.m_GraphData;
    // Figure type 0 means that no figure is drawn, so this one number drives both the check box
    // and the combo.
    const int figure = data.GetFiguType(p);
    m_iPlotFigure = figure != 0 ? BST_CHECKED : BST_UNCHECKED;
    m_iPlotLine = data.GetPlotLine(p) == 1 ? BST_CHECKED : BST_UNCHECKED;
    CheckDlgButton(kPlotFigure, m_iPlotFigure);
    CheckDlgButton(kPlotLine, m_iPlotLine);
    // Types count from 1 and entries from 0: type 3 selects entry 2, CROSS. Type 0 and anything
    // above 5 fall back to entry 0, so the combo always has a selection to use when the figure is
    // switched on.
    Controls().SetCurSel(kFigure, figure >= 1 && figure <= 5 ? figure - 1 : 0);
    EnableControl(kFigure, figure != 0);
    EnableControl(kFigureColor, figure != 0);
    EnableControl(kLineColor, data.GetPlotLine(p) == 1);
    PaintSwatches();
}

void CConfigGraphDlg::PaintSwatches() {
    // The grid colour belongs to the region, not to a plot, so it is painted before the check for
    // a selected plot.
    Controls().SetBackColour(kGridSwatch, m_GraphInfo.m_crGrid);
    const int p = SelectedPlot();
    if (p < 0) return;
    Controls().SetBackColour(kLineSwatch, m_GraphInfo.m_GraphData.GetPenCol(p));
    Controls().SetBackColour(kFigureSwatch, m_GraphInfo.m_GraphData.GetFigureCol(p));
}

// The argument is both the starting colour and the result. It changes only on OK, so callers can
// pass a local copy and store it only after a true return.
bool CConfigGraphDlg::ChooseColor(COLORREF& color) {
    CColorDialog chooser(color, 0, this);
    if (chooser.DoModal() != IDOK) return false;
    color = chooser.GetColor();
    return true;
}

void CConfigGraphDlg::OnChange(UINT id) {
    if (id != kTitle && id != kXLabel && id != kYLabel && id != kZLabel) return;
    // This reads every exchanged control, but only the text whose control changed is passed on to
    // the region.
    UpdateData(TRUE);
    if (id == kTitle) m_GraphInfo.m_Title.SetText(m_strTitle);
    if (id == kXLabel) m_GraphInfo.m_AxisX.SetLabelText(m_strXLabel);
    if (id == kYLabel) m_GraphInfo.m_AxisY.SetLabelText(m_strYLabel);
    if (id == kZLabel) m_GraphInfo.m_AxisZ.SetLabelText(m_strZLabel);
}

void CConfigGraphDlg::OnSelChange(UINT id) {
    if (id == kPlot) {
        ShowPlot();
    } else if (id == kFigure) {
        const int p = SelectedPlot();
        // The inverse of the mapping in ShowPlot: picking entry 4, SQUARE, stores type 5.
        if (p >= 0) m_GraphInfo.m_GraphData.SetFiguType(p, Controls().GetCurSel(kFigure) + 1);
    }
}

void CConfigGraphDlg::OnSetFocus(UINT id) {
    // Swatches only show a colour: the focus goes on to their button.
    if (id == kLineSwatch) GotoDlgCtrl(kLineColor);
    if (id == kFigureSwatch) GotoDlgCtrl(kFigureColor);
    if (id == kGridSwatch) GotoDlgCtrl(kGridColor);
}

// Each edit goes straight into m_GraphInfo, the dialog's own copy; the document is reached only
// through the Apply case. The cases that change a plot do nothing when no plot is selected.
void CConfigGraphDlg::OnClicked(UINT id) {
    CGraphData& data = m_GraphInfo.m_GraphData;
    const int p = SelectedPlot();
    switch (id) {
    case kXExponent:
    case kYExponent:
    case kZExponent:
        // One exchange refreshes all three flags, so the three check boxes can share a case;
        // writing back the two that did not change is harmless.
        UpdateData(TRUE);
        m_GraphInfo.m_AxisX.SetExponent(m_iXExponent);
        m_GraphInfo.m_AxisY.SetExponent(m_iYExponent);
        m_GraphInfo.m_AxisZ.SetExponent(m_iZExponent);
        return;
    case kPlotLine:
        if (p < 0) return;
        m_iPlotLine = static_cast<int>(IsDlgButtonChecked(kPlotLine));
        data.SetPlotLine(p, m_iPlotLine);
        // The colour button follows the check box at once, by the same rule ShowPlot uses when
        // another plot is selected.
        EnableControl(kLineColor, m_iPlotLine == BST_CHECKED);
        return;
    case kPlotFigure: {
        if (p < 0) return;
        m_iPlotFigure = static_cast<int>(IsDlgButtonChecked(kPlotFigure));
        const bool on = m_iPlotFigure == BST_CHECKED;
        // Switching off stores 0 but leaves the combo's selection alone, so switching on again
        // brings the same figure back: with entry 1 selected, type 2 becomes 0 and then 2 again.
        // Selecting a plot in between runs ShowPlot, which resets the entry to 0 for a plot stored
        // with type 0.
        data.SetFiguType(p, on ? Controls().GetCurSel(kFigure) + 1 : 0);
        EnableControl(kFigure, on);
        EnableControl(kFigureColor, on);
        return;
    }
    case kLineColor:
    case kFigureColor: {
        if (p < 0) return;
        // The colour is taken out by value, so a cancelled chooser leaves the plot's pen or figure
        // colour untouched.
        COLORREF color = id == kLineColor ? data.GetPenCol(p) : data.GetFigureCol(p);
        if (!ChooseColor(color)) return;
        if (id == kLineColor) {
            data.SetPenCol(p, color);
        } else {
            data.SetFigureCol(p, color);
        }
        // The swatches do not follow the data by themselves and have to be repainted after each
        // colour that is stored.
        PaintSwatches();
        return;
    }
    case kGridColor: {
        COLORREF color = m_GraphInfo.m_crGrid;
        if (!ChooseColor(color)) return;
        m_GraphInfo.m_crGrid = color;
        PaintSwatches();
        return;
    }
    case kApply:
        // Hands over the region as edited so far and leaves the dialog open, so further edits need
        // another Apply to be passed on from here.
        dialogs::apply_graph_to_document(m_GraphInfo);
        return;
    default:
        return;
    }
}
