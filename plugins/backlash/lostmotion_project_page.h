// plugins/backlash/lostmotion_project_page.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugins/backlash/lostmotion_variant.h"

namespace backlash {

// The project page of the lost-motion wizards: Next checks every target's
// programs of the variant's tuning kind and, for each complete target, the
// project against the NC of the target's part system.
class CLostMotionProjectPage : public framework::CProjectPage {
public:
    CLostMotionProjectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant);

    LRESULT OnWizardNext() override;

protected:
    // The targets the check runs over, by default every NC axis of the
    // target table: their count, folder name, and the part system and axis
    // the project is compared with the NC on.
    virtual int TargetCount();
    virtual CString TargetFolder(int target);
    virtual void TargetSystemAxis(int target, int& system, int& axis);

    framework::CProjectSheetHooks& m_Sheet;
    const LostMotionVariant& m_Variant;

private:
    // 1 when every program of the variant's kind for the machine lies in the target's folder.
    int ProgramsComplete(const CString& targetFolder, int machineType) const;
};

}  // namespace backlash
