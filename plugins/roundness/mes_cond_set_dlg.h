// plugins/roundness/mes_cond_set_dlg.h
#pragma once
#include "platform/uikit/dialog_logic.h"

namespace framework {
class CAdjustInfoAry;
}
namespace measure {
class CMesSamplingInfo;
}

namespace roundness {

constexpr UINT IDD_CONDITIONS = 7000;
constexpr UINT IDC_SAMPLING_CYCLE = 11000;
constexpr UINT IDC_CH1_AXIS = 7022;
constexpr UINT IDC_CH2_AXIS = 7023;
constexpr UINT IDC_CH1_DATA = 7024;
constexpr UINT IDC_CH2_DATA = 7025;
constexpr UINT IDC_MEASURED_RADIUS = 11002;

// The circular-arc measurement's conditions: the two axes of one part system,
// the position signal sampled on both, the sampling cycle and whether the
// scale follows the measured radius. Closing with OK writes them into the
// sheet's sampling conditions (items 0 and 1) once the axes are usable.
class CMesCondSetDlg : public CDialogLogic {
public:
    explicit CMesCondSetDlg(CDialogLogic* pParentWnd = nullptr);
    ~CMesCondSetDlg() override;

    // 1, or 0 when either is missing.
    int SetData(framework::CAdjustInfoAry* axes, measure::CMesSamplingInfo* conditions);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange(UINT id) override;

    // The axes of other part systems before the listed ones in the axis table.
    int GetAxisOffset() const { return m_iAxisOffset; }

private:
    void FillAxisCombo(UINT id, int serialAxis);
    void UpdateOkButton();
    int DataCodeOf(UINT id) const;

    framework::CAdjustInfoAry* m_pAxes = nullptr;
    measure::CMesSamplingInfo* m_pConditions = nullptr;
    int m_iAxisOffset = 0;
};

}  // namespace roundness
