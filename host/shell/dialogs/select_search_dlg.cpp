// host/shell/dialogs/select_search_dlg.cpp
#include "host/shell/dialogs/select_search_dlg.h"

#include "graph/graph_info.h"
#include "host/shell/dialogs/dialog_support.h"

using dialogs::cp932;
using platform::uikit::Kind;

// Lists the plots of one graph and keeps the index of the chosen one. The opener sets m_pGraph
// before opening, because OnInitDialog builds the title and the entries from it; OnSelChange then
// follows the user's choice.
CSelectSearchDlg::CSelectSearchDlg(CDialogLogic* parent) : CDialogLogic(kTemplate, parent) {
    SetWindowText(CString(u8"ﾌﾟﾛｯﾄ選択"));
    AddControls({
        {kTitle, Kind::Label, "", 0, 0, 2},
        {kPlot, Kind::Combo, "", 1, 0, 2},
        {IDOK, Kind::Button, "OK", 2, 0, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 2, 1},
    });
}

BOOL CSelectSearchDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    // Without a graph the list is disabled and m_iSelectPlot is left as it was.
    if (m_pGraph == nullptr) {
        EnableControl(kPlot, FALSE);
        return TRUE;
    }
    CString title = m_pGraph->m_Title.GetText();
    // An untitled graph is named by its region, counted from 1: region number 1 gives 描画領域2.
    if (title.IsEmpty()) title.Format("%s%d", dialogs::text(61467).GetString(), m_pGraph->GetRgnNo() + 1);
    SetDlgItemText(kTitle, title);
    const int plots = m_pGraph->m_GraphData.GetPlotCount();
    for (int p = 0; p < plots; ++p) {
        CString entry;
        // Entries count from 1 and the stored index from 0, so Plot:3 is index 2.
        entry.Format("Plot:%d", p + 1);
        Controls().AddString(kPlot, entry);
    }
    if (plots > 0) {
        Controls().SetCurSel(kPlot, 0);
        m_iSelectPlot = 0;
    }
    return TRUE;
}

void CSelectSearchDlg::OnSelChange(UINT id) {
    if (id == kPlot) m_iSelectPlot = Controls().GetCurSel(kPlot);
}
