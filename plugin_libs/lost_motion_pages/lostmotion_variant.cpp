// plugin_libs/lost_motion_pages/lostmotion_variant.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

#include "plugin_framework/string_ids.h"
#include "plugin_libs/lost_motion_pages/strings.h"

namespace backlash {

namespace {

// Supplies the values that fit the shared lost-motion pages to the Backlash wizard: its programs,
// control ids, texts and listed parameters.
constexpr int kKindLostMotion = 4;

}  // namespace

const LostMotionVariant& BacklashVariant() {
    // Built once, on the first call, and alive until the program ends, so pages and dialogs may
    // keep references to it.
    static const LostMotionVariant variant = [] {
        LostMotionVariant made;
        made.tuningKind = kKindLostMotion;
        made.noProgramsText = IDS_NO_LOSTMOTION_PROGRAMS;
        made.programs.kindFolder = "LostMotion";
        made.programs.slots = {{"G1Pos.eia", 1072, 1065, 1022, 1009, true},
                               {"G1Pls.eia", 1073, 1066, 1023, 1010, true},
                               {"G1Min.eia", 1074, 1067, 1024, 1011, true}};
        made.programs.readOrder = {0, 1, 2};
        // Same order as the slots: the first caption belongs to G1Pos.eia.
        made.captions = {framework::IDS_PROGRAM_REFERENCE_MOVE, framework::IDS_PROGRAM_PLUS,
                         framework::IDS_PROGRAM_MINUS};
        made.editButton = 1010;
        made.editorDialog = 508;
        made.itemsTitle = IDS_ITEMS_COLUMN;
        // The target dialog creates and reads its check boxes by these two ids, so they must
        // differ from IDC_TARGET_COMBO.
        made.lostMotionCheck = 1025;
        made.torqueOffsetCheck = 1026;
        made.alwaysListed = {"LMC1", "SSF1", "TOF"};
        return made;
    }();
    return variant;
}

}  // namespace backlash
