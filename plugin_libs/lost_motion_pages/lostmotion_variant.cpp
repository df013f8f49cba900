// plugin_libs/lost_motion_pages/lostmotion_variant.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

namespace backlash {

namespace {

constexpr int kKindLostMotion = 4;
constexpr UINT IDS_NO_LOSTMOTION_PROGRAMS = 810;
constexpr UINT IDS_ITEMS_COLUMN = 21;
constexpr UINT IDS_REFERENCE_MOVE = 5000;
constexpr UINT IDS_PLUS_MOVE = 5005;
constexpr UINT IDS_MINUS_MOVE = 5006;

}  // namespace

const LostMotionVariant& BacklashVariant() {
    static const LostMotionVariant variant = [] {
        LostMotionVariant made;
        made.tuningKind = kKindLostMotion;
        made.noProgramsText = IDS_NO_LOSTMOTION_PROGRAMS;
        made.programs.kindFolder = "LostMotion";
        made.programs.slots = {{"G1Pos.eia", 1072, 1065, 1022, 1009, true},
                               {"G1Pls.eia", 1073, 1066, 1023, 1010, true},
                               {"G1Min.eia", 1074, 1067, 1024, 1011, true}};
        made.programs.readOrder = {0, 1, 2};
        made.captions = {IDS_REFERENCE_MOVE, IDS_PLUS_MOVE, IDS_MINUS_MOVE};
        made.editButton = 1010;
        made.editorDialog = 508;
        made.itemsTitle = IDS_ITEMS_COLUMN;
        made.lostMotionCheck = 1025;
        made.torqueOffsetCheck = 1026;
        made.alwaysListed = {"LMC1", "SSF1", "TOF"};
        return made;
    }();
    return variant;
}

}  // namespace backlash
