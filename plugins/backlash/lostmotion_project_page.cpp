// plugins/backlash/lostmotion_project_page.cpp
#include "plugins/backlash/lostmotion_project_page.h"

namespace backlash {

// Passes the base page the variant's tuning kind as a one-entry list, with its no-programs text.
CLostMotionProjectPage::CLostMotionProjectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant)
    : CProjectPage(hooks, {variant.tuningKind}, variant.noProgramsText) {}

}  // namespace backlash
