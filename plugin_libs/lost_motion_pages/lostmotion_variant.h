// plugin_libs/lost_motion_pages/lostmotion_variant.h
#pragma once
#include <vector>

#include "platform/types.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_libs/lost_motion_pages/strings.h"

namespace backlash {

// What the two lost-motion wizards' pages do differently: the tuning kind of
// the project check and its failure text, the programs of a target with the
// program page's and editor's controls, the target list's second title, the
// target dialog's two item check boxes and the parameters the before/after
// page always lists.
struct LostMotionVariant {
    int tuningKind;
    UINT noProgramsText;
    // The programs in order; each slot's label and edit on the page, its
    // edit and Test button in the editor (ProgramSlot::required is unused).
    framework::CProgramSet programs;
    std::vector<UINT> captions;  // the label text of each program
    UINT editButton;
    UINT editorDialog;
    UINT itemsTitle;
    UINT lostMotionCheck;
    UINT torqueOffsetCheck;
    std::vector<const char*> alwaysListed;
};

// The Backlash wizard's: one axis, its three "LostMotion" programs.
const LostMotionVariant& BacklashVariant();

// The lost-motion fields of a target entry: the two items the user chooses
// and a third one the settings keep.
inline int& LostMotionItem(framework::CAdjustInfo& t) { return t.m_anSetting9[0]; }
inline int& TorqueOffsetItem(framework::CAdjustInfo& t) { return t.m_anSetting9[1]; }
inline int& ThirdItem(framework::CAdjustInfo& t) { return t.m_anSetting9[2]; }
inline int LostMotionItem(const framework::CAdjustInfo& t) { return t.m_anSetting9[0]; }
inline int TorqueOffsetItem(const framework::CAdjustInfo& t) { return t.m_anSetting9[1]; }
inline int ThirdItem(const framework::CAdjustInfo& t) { return t.m_anSetting9[2]; }

}  // namespace backlash
