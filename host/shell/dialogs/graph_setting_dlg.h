// host/shell/dialogs/graph_setting_dlg.h
#pragma once
#include <memory>
#include <vector>

#include "host/model/export.h"
#include "host/model/graph_setting_info.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"

// Wave colour, plot colour and plot figure of the 32 plot slots of the time
// graph (4 pages of 8 rows) and its grid colour, edited on a copy of the
// common data's graph setting.
class AXIOTUNE_API CGraphSettingDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 186;
    static constexpr UINT kRowLabel = 1136;    // + row
    static constexpr UINT kWaveColor = 1204;   // + row
    static constexpr UINT kPlotColor = 1212;   // + row
    static constexpr UINT kFigure = 1241;      // + row
    static constexpr UINT kPageBar = 1185;
    static constexpr UINT kGridColor = 1221;
    static constexpr UINT kReset = 1281;
    static constexpr UINT kApply = 1080;
    static constexpr int kRows = 8;
    static constexpr int kFigures = 6;

    // A button that shows a colour.
    struct CColorButton {
        UINT m_nID = 0;
        COLORREF m_crColor = 0;
    };
    // One plot slot while the dialog is open.
    struct partVal {
        CString m_strLabel;
        COLORREF m_crWave = 0;
        CString m_strFigureNames[kFigures];
        int m_iFigure = 0;
        COLORREF m_crPlot = 0;
    };
    // The controls of one visible row.
    struct dispDdxMap {
        CString* m_pLabel = nullptr;
        CColorButton* m_pWave = nullptr;
        CColorButton* m_pPlot = nullptr;
        UINT m_nFigure = 0;
    };

    explicit CGraphSettingDlg(CDialogLogic* parent = nullptr);
    ~CGraphSettingDlg() override;

    // The default colours of a graph setting: wave colours from the table of
    // eight, plot colour black, no figure, grid grey.
    static void SetDefaultColors(CQVGraphSettingInfo& info);
    static COLORREF DefaultWaveColor(int slot);

    void DoDataExchange(CDataExchange* pDX) override;
    // On screen the colour buttons are painted as their colour.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;
    BOOL OnDeltaPos(UINT id, int pos, int delta) override;
    void OnDestroy() override;
    // Scroll-bar codes of the page bar.
    void OnVScroll(UINT code, int position);

    int GetPage() const { return m_nPage; }
    const CQVGraphSettingInfo& GetWorkingCopy() const { return *m_pWork; }

private:
    void ShowPage(int page);
    void WriteSlot(int slot);
    // Writes every slot and the grid colour to the copy and applies it.
    void ApplyAll();
    bool ChooseColor(COLORREF& color);

    CString m_strRowLabel[kRows];
    CColorButton m_WaveButton[kRows];
    CColorButton m_PlotButton[kRows];
    std::vector<dispDdxMap> m_DispMap;
    std::vector<std::unique_ptr<partVal>> m_Parts;
    COLORREF m_crGrid = model::kDefaultGridColor;
    std::unique_ptr<CQVGraphSettingInfo> m_pWork;
    int m_nPage = 0;
};
