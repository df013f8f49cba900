// plugin_libs/position_loop_result/feed_mode_target_dlg.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/adjust_info.h"

namespace placegain {

// The feed modes of a target record, in the order of its m_anFeedMode.
constexpr int kTargetFeedModes = 4;

// The control ids of a feed-mode target dialog.
struct FeedModeTargetIds {
    UINT axis;
    UINT interpolation;
    UINT modes[kTargetFeedModes];  // after rapid, after cutting, before rapid, before cutting
    UINT dwellOn, dwellOff;        // the after-interpolation cutting feed's dwell variant
    UINT basisFirst, basisSecond;  // the tuning's two bases
    UINT details;
};

// The target dialog of the position-loop and the acceleration tunings: the
// axis, its four feed modes, the dwell variant of the after-interpolation
// cutting feed, the axis interpolation, the tuning's two bases (texts of its
// own) and its details button. The tuning loads and stores the rest of the
// record and decides which controls are enabled.
class CFeedModeTargetDlg : public CDialogLogic {
public:
    void OnOK() override;

protected:
    CFeedModeTargetDlg(UINT nIDTemplate, CDialogLogic* pParentWnd, const FeedModeTargetIds& ids,
                       const CString& basisFirst, const CString& basisSecond);

    // Runs the dialog on entry `index` of targets (-1 adds one): the entry
    // chosen when the user confirmed, now selected with the axis
    // interpolation and the feed modes as checked; else -1.
    int RunOnEntry(framework::CAdjustInfoAry& targets, int index);
    // The caption (adding or changing) and the axis list.
    void InitTargetControls(UINT addCaption, UINT changeCaption);
    // The entry of the axis chosen in the list; -1 for none.
    int ChosenEntry() const;
    bool Adding() const { return m_nIndex < 0; }
    bool IsFeedMode(UINT id) const;
    bool AnyFeedModeChecked() const;

    const FeedModeTargetIds& m_Ids;
    framework::CAdjustInfoAry* m_pTargets = nullptr;
    int m_nIndex = -1;
};

}  // namespace placegain
