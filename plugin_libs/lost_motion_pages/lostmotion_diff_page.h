// plugin_libs/lost_motion_pages/lostmotion_diff_page.h
#pragma once
#include "platform/types.h"
#include "plugin_framework/position_loop/param_diff_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

namespace backlash {

// What the lost-motion before/after page needs of its sheet besides the
// framework's hooks: the after set read from the NC again, and the after
// set kept as shown before an Apply, so that Apply writes only what the
// user changed.
class CLostMotionDiffHooks : public framework::CParamDiffSheetHooks {
public:
    virtual void ReadAfterSet() = 0;
    virtual void KeepShownAfterSet() = 0;
};

// The last page of a lost-motion wizard: every servo parameter that differs
// on a tuned axis and those the variant always lists; Restore and Apply
// write to the NC and show what the NC then holds.
class CLostMotionDiffPage : public framework::CParamDiffPage {
public:
    CLostMotionDiffPage(CLostMotionDiffHooks& hooks, const LostMotionVariant& variant);

    int IsAlwaysListedName(const char* name) const override;
    BOOL OnSetActive() override;
    void OnClicked(UINT id) override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    BOOL OnQueryCancel() override;

    int IsModified() const { return m_nModified; }

private:
    void Apply();
    void Restore();
    // The list from the NC's values, Apply off, nothing modified.
    void Refill();

    CLostMotionDiffHooks& m_Sheet;
    const LostMotionVariant& m_Variant;
    int m_nModified = 0;
};

}  // namespace backlash
