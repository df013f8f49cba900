// plugins/ramptune/select_info_dlg.h
#pragma once
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_libs/position_loop_result/feed_mode_target_dlg.h"
#include "plugins/ramptune/details_dlg.h"

namespace ramptune {

constexpr UINT IDD_ACCEL_TARGET = 506;
constexpr UINT IDC_TARGET_AXIS = 1059;
constexpr UINT IDC_TARGET_INTERP = 1029;
constexpr UINT IDC_TARGET_AFTER_FAST = 1037;
constexpr UINT IDC_TARGET_AFTER_CUT = 1036;
constexpr UINT IDC_TARGET_DWELL_ON = 1055;
constexpr UINT IDC_TARGET_DWELL_OFF = 1056;
constexpr UINT IDC_TARGET_BEFORE_FAST = 1035;
constexpr UINT IDC_TARGET_BEFORE_CUT = 1038;
constexpr UINT IDC_TARGET_BASIS_FIXED = 1025;
constexpr UINT IDC_TARGET_BASIS_CURRENT = 1030;
constexpr UINT IDC_TARGET_DETAILS = 1009;

// One target of the acceleration tuning: the axis, its acceleration modes,
// the dwell variant of the after-interpolation cutting feed, whether it
// interpolates with the other targets, and the basis with its percentages.
class CSelectInfoDlg : public placegain::CFeedModeTargetDlg {
public:
    explicit CSelectInfoDlg(CDialogLogic* pParentWnd = nullptr);

    // index -1 adds a target; 1 when the user confirmed (the record is then
    // selected and holds the choices), else 0 and nothing changed.
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, int index);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;

private:
    void LoadEntry();
    void UpdateControls();

    AccelDetails m_Details;
};

}  // namespace ramptune
