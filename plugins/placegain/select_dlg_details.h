// plugins/placegain/select_dlg_details.h
#pragma once
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugins/placegain/select_info_dlg.h"

namespace placegain {

constexpr UINT IDD_SELECT_DETAILS = 1007;
constexpr UINT IDC_LIMIT_COMBO = 1026;
constexpr UINT IDC_SCURVE_FRAME = 1053;
constexpr UINT IDC_NOTE_FIXED1 = 1023;
constexpr UINT IDC_NOTE_FIXED2 = 1024;
constexpr UINT IDC_NOTE_LIMIT = 1025;
constexpr UINT IDC_LABEL_FIXED = 1047;
constexpr UINT IDC_LABEL_LIMIT = 1051;
constexpr UINT IDC_LABEL_UPPER = 1058;
// Per group (after G0, after G1, before G0, before G1): switch, value, spin.
constexpr UINT kSwitchIds[4] = {1037, 1036, 1035, 1038};
constexpr UINT kValueIds[4] = {1041, 1042, 1043, 1044};
constexpr UINT kSpinIds[4] = {1046, 1048, 1049, 1050};
constexpr UINT kUnitIds[4] = {1060, 1061, 1062, 1063};

// The S-curve time constants per feed mode when the gain is kept fixed, or
// the gain limit of the limit tuning.
class CSelectDlgDetails : public CDialogLogic {
public:
    explicit CSelectDlgDetails(CDialogLogic* pParentWnd = nullptr);

    INT_PTR RunDetails(DetailsRecord& record);
    static CString FormatRangeMessage(UINT id, const char* low, const char* high);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnKillFocus(UINT id) override;
    void OnChange(UINT id) override;
    BOOL OnDeltaPos(UINT id, int pos, int delta) override;
    void OnOK() override;

    void UpdateControls(bool applyOk = true);

private:
    DetailsRecord* m_pRecord = nullptr;
};

}  // namespace placegain
