// host/shell/dialogs/config_graph_dlg.h
#pragma once
#include "graph/graph_info.h"
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"

class CKVTDoc;

// Title, axis labels, exponent display, plot line, plot figure and colours of
// one graph region of the XY mode, edited on a copy of the region.
class AXIOTUNE_API CConfigGraphDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 165;
    static constexpr UINT kTitle = 1002;
    static constexpr UINT kXLabel = 1089;
    static constexpr UINT kYLabel = 1090;
    static constexpr UINT kZLabel = 1091;
    static constexpr UINT kPlotLine = 1085;
    static constexpr UINT kPlotFigure = 1086;
    static constexpr UINT kXExponent = 1094;
    static constexpr UINT kYExponent = 1095;
    static constexpr UINT kZExponent = 1096;
    static constexpr UINT kPlot = 1081;
    static constexpr UINT kFigure = 1084;
    static constexpr UINT kLineSwatch = 1082;
    static constexpr UINT kFigureSwatch = 1083;
    static constexpr UINT kGridSwatch = 1029;
    static constexpr UINT kLineColor = 1087;
    static constexpr UINT kFigureColor = 1088;
    static constexpr UINT kGridColor = 1093;
    static constexpr UINT kZLabelCaption = 1097;
    static constexpr UINT kApply = 1080;
    static constexpr int kMaxLabel = 32;

    explicit CConfigGraphDlg(CDialogLogic* parent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnChange(UINT id) override;
    void OnSelChange(UINT id) override;
    void OnSetFocus(UINT id) override;

    CGraphInfo m_GraphInfo;     // the edited region, set by the opener
    CKVTDoc* m_pDoc = nullptr;  // the document Apply writes into
    CString m_strTitle;
    CString m_strXLabel;
    CString m_strYLabel;
    CString m_strZLabel;
    int m_iPlotLine = 0;
    int m_iPlotFigure = 0;
    int m_iXExponent = 0;
    int m_iYExponent = 0;
    int m_iZExponent = 0;

private:
    int SelectedPlot() const;
    void ShowPlot();
    void PaintSwatches();
    // Opens the colour chooser on colour; true with the new colour on OK.
    bool ChooseColor(COLORREF& color);
};
