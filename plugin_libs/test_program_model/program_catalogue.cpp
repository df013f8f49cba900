// plugin_libs/test_program_model/program_catalogue.cpp
#include "plugin_libs/test_program_model/program_catalogue.h"

#include <iterator>

#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

// Maps a tuning kind and machine type to a static list of program files and titles, and a kind
// alone to its folder and page titles. GetProgramCatalogue gets its list from find_list, where
// pointer and length travel together; the folder and title lookups index kKinds once known_kind
// has checked the range. BuildProgramText branches on the same row positions, so a change of order
// or length here needs the matching change there.
struct RowList {
    const ProgramCatalogueRow* rows;
    int count;
};

// Taking the array by reference lets N be deduced at compile time, so a row added to a table is
// counted without a further edit.
template <std::size_t N>
constexpr RowList list(const ProgramCatalogueRow (&rows)[N]) {
    return {rows, static_cast<int>(N)};
}

// Rapid traverse: on a machining centre the before-interpolation program
// comes before the after-interpolation one.
constexpr ProgramCatalogueRow kRapidLathe[] = {
    {"G0Pos.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"G0a.eia", framework::IDS_PROGRAM_AFTER_INTERP},
};
constexpr ProgramCatalogueRow kRapidCentre[] = {
    {"G0Pos.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"G0b.eia", framework::IDS_PROGRAM_BEFORE_INTERP},
    {"G0a.eia", framework::IDS_PROGRAM_AFTER_INTERP},
};
// BuildProgramText treats index 2, the last one here, as the program that reciprocates twice
// without dwell.
constexpr ProgramCatalogueRow kCuttingLathe[] = {
    {"G1Pos.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"G1aa.eia", framework::IDS_PROGRAM_AFTER_INTERP_DWELL},
    {"G1ab.eia", framework::IDS_PROGRAM_AFTER_INTERP_NO_DWELL},
};
// The additional row at index 1 moves the two after-interpolation programs to 2 and 3, which is
// why BuildProgramText takes 3 as the last index on a machining centre.
constexpr ProgramCatalogueRow kCuttingCentre[] = {
    {"G1Pos.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"G1b.eia", framework::IDS_PROGRAM_BEFORE_INTERP},
    {"G1aa.eia", framework::IDS_PROGRAM_AFTER_INTERP_DWELL},
    {"G1ab.eia", framework::IDS_PROGRAM_AFTER_INTERP_NO_DWELL},
};
// The order fixes the direction: BuildProgramText moves in plus for index 1 and in minus for index
// 2.
constexpr ProgramCatalogueRow kLostMotion[] = {
    {"G1Pos.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"G1Pls.eia", framework::IDS_PROGRAM_PLUS},
    {"G1Min.eia", framework::IDS_PROGRAM_MINUS},
};
// Here the program without dwell comes first, at index 1, unlike in the cutting lists, where it is
// last.
constexpr ProgramCatalogueRow kOneWay[] = {
    {"G1Pos.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"G1a.eia", framework::IDS_PROGRAM_NO_DWELL},
    {"G1b.eia", framework::IDS_PROGRAM_DWELL},
};
// The first and second circle sets of a tuning share one folder, so their file names must differ
// or one set would overwrite the other.
constexpr ProgramCatalogueRow kFirstCircle[] = {
    {"InitCircle1.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"Circle1.eia", IDS_PROGRAM_CIRCLE},
};
constexpr ProgramCatalogueRow kSecondCircle[] = {
    {"InitCircle2.eia", framework::IDS_PROGRAM_REFERENCE_MOVE},
    {"Circle2.eia", IDS_PROGRAM_CIRCLE},
};

struct KindInfo {
    const char* folder;
    UINT title;
    UINT subtitle;
};

// Indexed by tuning kind, so the rows must follow the order of the kKind constants. The array
// bound refuses a surplus row, but a missing one would compile and leave a null folder and zero
// ids at the end.
constexpr KindInfo kKinds[kTuningKindCount] = {
    {"POSITION", IDS_TITLE_POSITION, IDS_SUBTITLE_RAPID},
    {"POSITION", IDS_TITLE_POSITION, IDS_SUBTITLE_CUTTING},
    {"TimeConstant", IDS_TITLE_TIME_CONSTANT, IDS_SUBTITLE_RAPID},
    {"TimeConstant", IDS_TITLE_TIME_CONSTANT, IDS_SUBTITLE_CUTTING},
    {"LostMotion", IDS_TITLE_LOST_MOTION, IDS_SUBTITLE_CUTTING},
    {"VKX-FF", IDS_TITLE_FEED_FORWARD, IDS_SUBTITLE_CUTTING},
    {"InertiaRatio", IDS_TITLE_INERTIA_RATIO, IDS_SUBTITLE_CUTTING},
    {"LostMotion2", IDS_TITLE_LOST_MOTION2, IDS_SUBTITLE_FIRST},
    {"LostMotion2", IDS_TITLE_LOST_MOTION2, IDS_SUBTITLE_SECOND},
    {"LostMotion3", IDS_TITLE_LOST_MOTION3, IDS_SUBTITLE_FIRST},
    {"LostMotion3", IDS_TITLE_LOST_MOTION3, IDS_SUBTITLE_SECOND},
};

bool known_kind(int kind) { return kind >= 0 && kind < kTuningKindCount; }

// The machine type matters for kinds 0 to 3 alone; from kind 4 on a list is returned whatever the
// type is.
RowList find_list(int kind, int machineType) {
    const bool typed = machineType == kMachineLathe || machineType == kMachineCentre;
    const bool centre = machineType == kMachineCentre;
    switch (kind) {
        case kKindPositionRapid:
        case kKindTimeConstantRapid:
            if (!typed) return {nullptr, 0};
            return centre ? list(kRapidCentre) : list(kRapidLathe);
        case kKindPositionCutting:
        case kKindTimeConstantCutting:
            if (!typed) return {nullptr, 0};
            return centre ? list(kCuttingCentre) : list(kCuttingLathe);
        case kKindLostMotion:
            return list(kLostMotion);
        case kKindFeedForward:
        case kKindInertiaRatio:
            return list(kOneWay);
        case kKindLostMotion2First:
        case kKindLostMotion3First:
            return list(kFirstCircle);
        case kKindLostMotion2Second:
        case kKindLostMotion3Second:
            return list(kSecondCircle);
        default:
            return {nullptr, 0};
    }
}

}  // namespace

const ProgramCatalogueRow* GetProgramCatalogue(int tuningKind, int machineType, int& count) {
    const RowList found = find_list(tuningKind, machineType);
    if (found.rows != nullptr) count = found.count;
    return found.rows;
}

CString GetTuningKindName(int tuningKind) {
    return known_kind(tuningKind) ? CString(kKinds[tuningKind].folder) : CString();
}

bool GetTuningKindTitleIds(int tuningKind, UINT& titleId, UINT& subtitleId) {
    if (!known_kind(tuningKind)) return false;
    titleId = kKinds[tuningKind].title;
    subtitleId = kKinds[tuningKind].subtitle;
    return true;
}

}  // namespace pathwriter
