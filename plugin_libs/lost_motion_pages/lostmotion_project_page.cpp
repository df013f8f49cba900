// plugin_libs/lost_motion_pages/lostmotion_project_page.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_project_page.h"

namespace backlash {

// Hands the variant's single tuning kind and its message for missing programs to the framework's
// project page.
CLostMotionProjectPage::CLostMotionProjectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant)
    : CProjectPage(hooks, {variant.tuningKind}, variant.noProgramsText) {}

}  // namespace backlash
