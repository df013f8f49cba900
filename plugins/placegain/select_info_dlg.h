// plugins/placegain/select_info_dlg.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_libs/position_loop_result/feed_mode_target_dlg.h"

namespace placegain {

constexpr UINT IDD_SELECT_INFO = 506;
constexpr UINT IDC_AXIS_COMBO = 1011;
constexpr UINT IDC_INTERP = 1029;
constexpr UINT IDC_AFTER_FAST = 1039;
constexpr UINT IDC_AFTER_CUT = 1040;
constexpr UINT IDC_DWELL_ON = 1057;
constexpr UINT IDC_DWELL_OFF = 1058;
constexpr UINT IDC_BEFORE_FAST = 1042;
constexpr UINT IDC_BEFORE_CUT = 1041;
constexpr UINT IDC_BASIS_FIXED = 1026;
constexpr UINT IDC_BASIS_LIMIT = 1031;
constexpr UINT IDC_DETAILS = 1010;

// What the target dialog and its detail dialog exchange: the basis, per feed
// mode (after G0, after G1, before G0, before G1) whether it is tuned, its
// S-curve switch and value, the gain limit and the limit's choices.
struct DetailsRecord {
    int basis = 0;
    struct Mode {
        int enabled = 0;
        int sw = 0;
        CString value;
    } modes[4];
    CString limit;
    const double* choices = nullptr;
    int choiceCount = 0;
};

// One tuning target: the axis, its feed modes, the dwell variant of the
// after-interpolation cutting feed, the axis interpolation processing and
// the basis of the tuning.
class CSelectInfoDlg : public CFeedModeTargetDlg {
public:
    explicit CSelectInfoDlg(CDialogLogic* pParentWnd = nullptr);
    ~CSelectInfoDlg() override;

    // index -1 adds a target; 1 when the user confirmed.
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* choices, int count, int index);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;

    void LoadEntry();
    void UpdateControls();

private:
    void OnDetails();

    int m_nMachineType = -1;
    DetailsRecord m_Work;
};

}  // namespace placegain
