// host/shell/dialogs/axis_setting_dlg.h
#pragma once
#include "host/model/axis_set_info.h"
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/edit_ex.h"

// The Y axis of one plot slot of the time graph, shown inside the tab control
// of the axis setting dialog. Every field is checked against the axis
// setting's rules when it loses the focus; a refused value is answered with
// a warning and the field shows the setting again.
class AXIOTUNE_API CAxisPartSettingDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 189;
    static constexpr UINT kName = 1225;
    static constexpr UINT kUnit = 1308;
    static constexpr UINT kExponent = 1189;
    static constexpr UINT kModeStdLine = 1303;
    static constexpr UINT kModeMaxMin = 1304;
    static constexpr UINT kStdPos = 1309;
    static constexpr UINT kSpin = 1300;
    static constexpr UINT kStdVal = 1234;
    static constexpr UINT kOneDiv = 1233;
    static constexpr UINT kMax = 1228;
    static constexpr UINT kMin = 1230;
    static constexpr UINT kDroopReturn = 1302;
    static constexpr UINT kReturnWidth = 1232;
    static constexpr int kMaxName = 32;

    explicit CAxisPartSettingDlg(CDialogLogic* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnClicked(UINT id) override;
    void OnKillFocus(UINT id) override;
    BOOL OnDeltaPos(UINT id, int pos, int delta) override;

    // Shows a Y-axis setting with the unit of its wave.
    void ShowAxis(const CQVAxisYSetInfo& setting, const CString& unit);
    // Empties and disables the page (a slot without wave).
    void ClearPage();
    // The page's values into a Y-axis setting.
    void CopyTo(CQVAxisYSetInfo& setting) const;
    bool IsCleared() const { return m_bCleared; }
    const CQVAxisYSetInfo& GetShownAxis() const { return m_AxisInfo; }

private:
    void Refresh();
    void UpdateEnables();
    // Mode 1 (maximum and minimum) puts the standard line back in the middle.
    void ApplyModeRule();
    void SetSpin();
    int Mode() const;
    double NumberOf(UINT id) const;

    CEditEx m_NameEdit;
    CEditEx2 m_UnitEdit;
    CEditEx2 m_NumberEdit[6];
    CQVAxisYSetInfo m_AxisInfo;
    double m_dSpinStep = 1.0;
    bool m_bCleared = true;
};

// The time axis shared by every wave and the Y axes of the 8 plot slots of the
// active page of the time graph, edited on copies that reach the common data
// and the draw settings on Apply and OK.
class AXIOTUNE_API CAxisSettingDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 187;
    static constexpr UINT kName = 1226;
    static constexpr UINT kExponent = 1156;
    static constexpr UINT kMin = 1231;
    static constexpr UINT kOneDiv = 1307;
    static constexpr UINT kMax = 1229;
    static constexpr UINT kModeOneDiv = 1305;
    static constexpr UINT kModeMax = 1306;
    static constexpr UINT kTab = 1117;
    static constexpr UINT kPage = 0xF100;  // where the slot page sits
    static constexpr UINT kApply = 1080;
    static constexpr int kTabs = 8;

    explicit CAxisSettingDlg(const long& page, CDialogLogic* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnClicked(UINT id) override;
    void OnKillFocus(UINT id) override;
    BOOL OnSelChanging(UINT id) override;
    void OnSelChange(UINT id) override;
    void OnDestroy() override;

    CAxisPartSettingDlg& GetPartDlg() { return m_PartDlg; }
    const CQVAxisXSetInfo& GetTimeAxis() const { return m_AxisX; }
    const CQVAxisYSetInfo& GetAxisY(int tab) const { return m_AxisY[tab]; }

private:
    void ShowTimeAxis();
    void ApplyTimeModeRule();
    // The page's values and the time-axis name and flag into the copies.
    void TakePage(int tab);
    // Shows tab's slot; selectWave also makes it the selected wave.
    void ShowTab(int tab, bool selectWave);
    void ApplyAll();
    int TimeMode() const;

    CEditEx m_NameEdit;
    CEditEx2 m_NumberEdit[3];
    CAxisPartSettingDlg m_PartDlg;
    [[maybe_unused]] long m_lPage;  // the page opened; the first axis (m_lFirst) is what the dialog uses
    long m_lFirst;
    CQVAxisXSetInfo m_AxisX;
    CQVAxisYSetInfo m_AxisY[kTabs];
};

namespace dialogs {
// Enter and Escape typed in a control move the focus to OK (so the control's
// check runs) instead of closing; on OK itself they act as usual.
AXIOTUNE_API bool keys_go_to_ok(CDialogLogic& dialog, const MSG* pMsg);
}  // namespace dialogs
