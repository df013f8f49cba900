// plugin_libs/lost_motion_pages/lostmotion_select_info_dlg.h
#pragma once
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

namespace backlash {

constexpr UINT IDD_LOSTMOTION_SELECT_INFO = 506;
constexpr UINT IDC_TARGET_COMBO = 1011;

// The target dialog of the lost-motion wizards: the axis (any unselected one
// for a new entry, the entry's own for a change) and its two items, lost
// motion and torque offset.
class CLostMotionSelectInfoDlg : public CDialogLogic {
public:
    explicit CLostMotionSelectInfoDlg(const LostMotionVariant& variant, CDialogLogic* pParentWnd = nullptr);

    // index -1 adds a target; 1 when the user confirmed, the entry then
    // selected with the two items and the third item cleared.
    int EditEntry(framework::CAdjustInfoAry& targets, int index);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;
    void OnOK() override;

private:
    int ChosenEntry() const;
    void LoadItems();
    void UpdateOk();

    const LostMotionVariant& m_Variant;
    framework::CAdjustInfoAry* m_pTargets = nullptr;
    int m_nIndex = -1;
};

}  // namespace backlash
