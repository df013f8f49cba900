// host/shell/dialogs/select_search_dlg.h
#pragma once
#include "host/model/export.h"
#include "platform/uikit/dialog_logic.h"

class CGraphInfo;

// The choice of the plot of a graph that a search follows.
class AXIOTUNE_API CSelectSearchDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 155;
    static constexpr UINT kTitle = 1076;
    static constexpr UINT kPlot = 1025;

    explicit CSelectSearchDlg(CDialogLogic* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnSelChange(UINT id) override;

    CGraphInfo* m_pGraph = nullptr;  // set by the opener
    int m_iSelectPlot = -1;          // 0-based, -1 when none
};
