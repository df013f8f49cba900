// plugin_libs/lost_motion_pages/lostmotion_select_page.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/position_loop/select_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

namespace backlash {

// The target list of the lost-motion wizards: one row per selected target
// with its name and its chosen items, added, changed and removed through
// the target dialog; Next checks the amplifiers, the tandem axes and the
// programs as the framework's page does.
class CLostMotionSelectPage : public framework::CSelectPage {
public:
    CLostMotionSelectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant);

    BOOL OnSetActive() override;
    void OnClicked(UINT id) override;

    void FillTargets();
    // The items text of a target: both, lost motion only, torque offset only.
    static CString ItemsText(const framework::CAdjustInfo& target);

protected:
    framework::CProjectSheetHooks& m_Sheet;
    const LostMotionVariant& m_Variant;

private:
    // The table index of the focused row's target; -1 on the header or none.
    int FocusedEntry() const;
};

}  // namespace backlash
