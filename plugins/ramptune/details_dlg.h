// plugins/ramptune/details_dlg.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

namespace ramptune {

constexpr UINT IDD_ACCEL_DETAILS = 1008;
constexpr UINT IDC_FIXED_EDIT = 1027;
constexpr UINT IDC_TARGET_EDIT = 1028;
constexpr UINT IDC_SCURVE_EDIT = 1041;
constexpr UINT IDC_FIXED_SPIN = 1044;
constexpr UINT IDC_TARGET_SPIN = 1045;
constexpr UINT IDC_SCURVE_SPIN = 1046;
constexpr UINT IDC_SCURVE_CHECK = 1016;
constexpr UINT IDC_FIXED_GROUP = 1047;
constexpr UINT IDC_FIXED_LABEL = 1048;
constexpr UINT IDC_FIXED_NOTE = 1049;
constexpr UINT IDC_TARGET_GROUP = 1051;
constexpr UINT IDC_TARGET_LABEL = 1050;
constexpr UINT IDC_TARGET_NOTE = 1052;
constexpr UINT IDC_COMMON_GROUP = 1053;
constexpr UINT IDC_SCURVE_LABEL = 1054;

// What the target dialog hands to the detail dialog and takes back: the
// basis (0 time constant fixed, 1 target current fixed), the two current
// shares and the S-curve ratio as texts [%], and the S-curve switch.
struct AccelDetails {
    int basis = 0;
    CString fixedPercent;
    CString targetPercent;
    int sCurve = 0;
    CString sCurvePercent;
};

// The percentages of a target: the current share not to be exceeded (time
// constant fixed) or aimed at (target current fixed), and the S-curve
// filter's ratio to the first time constant; each a whole number 1 to 100.
class CAccelDetailsDlg : public CDialogLogic {
public:
    explicit CAccelDetailsDlg(CDialogLogic* pParentWnd = nullptr);

    // IDOK with the edited values in details, else IDCANCEL and nothing changed.
    INT_PTR RunDetails(AccelDetails& details);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnChange(UINT id) override;
    BOOL OnDeltaPos(UINT id, int pos, int delta) override;
    void OnOK() override;

private:
    void UpdateControls();
    // 1 when the edit holds a whole number from 1 to 100.
    int IsPercent(UINT edit) const;

    AccelDetails* m_pDetails = nullptr;
};

}  // namespace ramptune
