// plugin_libs/lost_motion_pages/lostmotion_project_page.h
#pragma once
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

namespace backlash {

// The project page of the lost-motion wizards: the framework's check over
// the programs of the variant's tuning kind, with the variant's message for
// a project in which no target has them.
class CLostMotionProjectPage : public framework::CProjectPage {
public:
    CLostMotionProjectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant);
};

}  // namespace backlash
