// plugin_libs/test_program_model/program_catalogue.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

// Which test programs make up the set of a tuning kind on a machine type, in
// which order, under which title and in which folder. The position of a row
// in its list is the program index used everywhere else; index 0 is always
// the reference-position move.
namespace pathwriter {

constexpr int kMachineLathe = 0;
constexpr int kMachineCentre = 1;

// Tuning kinds; pairs share one program folder.
constexpr int kKindPositionRapid = 0;
constexpr int kKindPositionCutting = 1;
constexpr int kKindTimeConstantRapid = 2;
constexpr int kKindTimeConstantCutting = 3;
constexpr int kKindLostMotion = 4;
constexpr int kKindFeedForward = 5;
constexpr int kKindInertiaRatio = 6;
constexpr int kKindLostMotion2First = 7;
constexpr int kKindLostMotion2Second = 8;
constexpr int kKindLostMotion3First = 9;
constexpr int kKindLostMotion3Second = 10;
constexpr int kTuningKindCount = 11;

// Kinds 7 to 10 have one program set per plane, the others one per axis.
inline bool IsCircleKind(int kind) { return kind >= kKindLostMotion2First && kind <= kKindLostMotion3Second; }

struct ProgramCatalogueRow {
    const char* pszFileName;  // with the extension ".eia"
    UINT nTitleId;            // string id of the program's title
};

// The row list of the kind for the machine type, its length written to
// count; null (count untouched) for an unknown kind, and for kinds 0 to 3 on
// a machine type other than lathe or machining centre.
const ProgramCatalogueRow* GetProgramCatalogue(int tuningKind, int machineType, int& count);

// The program folder of the kind; empty for an unknown kind.
CString GetTuningKindName(int tuningKind);

// The string ids of the page title and subtitle the wizard shows for the
// kind; false for an unknown kind.
bool GetTuningKindTitleIds(int tuningKind, UINT& titleId, UINT& subtitleId);

}  // namespace pathwriter
