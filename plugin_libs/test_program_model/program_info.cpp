// plugin_libs/test_program_model/program_info.cpp
#include "plugin_libs/test_program_model/program_info.h"

#include <algorithm>

#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_files.h"

namespace pathwriter {

namespace {

// Moves one program set between memory and its folder on disk. The catalogue row at index i names
// the file of element i, so loading, saving and path lookup agree only when they are given the
// same machine type. Load stores the tuning kind in the set and the other two read it from there,
// so the kind must be set before they are called. The three build the same folder from project,
// label and kind name.
CString set_folder(const char* projectFolder, const char* label, int tuningKind) {
    return files::join(files::join(projectFolder, label), GetTuningKindName(tuningKind));
}

}  // namespace

BOOL CProgramInfo::Load(const char* projectFolder, int tuningKind, int machineType, const char* label) {
    m_nTuningKind = tuningKind;
    int count = 0;
    const ProgramCatalogueRow* rows = GetProgramCatalogue(tuningKind, machineType, count);
    if (rows == nullptr) count = 0;
    SetSize(count);
    const CString folder = set_folder(projectFolder, label, tuningKind);
    // Starting from count > 0 makes an empty list count as not created.
    bool all = count > 0;
    for (int i = 0; i < count; ++i) {
        CString title;
        title.LoadString(rows[i].nTitleId);
        if (!ElementAt(i).Load(files::join(folder, rows[i].pszFileName), title)) all = false;
    }
    m_nCreated = all ? 1 : 0;
    return m_nCreated;
}

CString CProgramInfo::GetProgramPath(int machineType, const char* projectFolder, const char* label,
                                     int programIndex) const {
    int count = 0;
    const ProgramCatalogueRow* rows = GetProgramCatalogue(m_nTuningKind, machineType, count);
    if (rows == nullptr || programIndex < 0 || programIndex >= count) return CString();
    return files::join(set_folder(projectFolder, label, m_nTuningKind), rows[programIndex].pszFileName);
}

BOOL CProgramInfo::Save(int machineType, const char* projectFolder, const char* label) {
    // A label of dots alone would put the set outside the project.
    if (!IsValidFolderName(label)) return FALSE;
    const CString folder = set_folder(projectFolder, label, m_nTuningKind);
    if (!files::make_folder(folder)) return FALSE;
    int count = 0;
    const ProgramCatalogueRow* rows = GetProgramCatalogue(m_nTuningKind, machineType, count);
    if (rows == nullptr) return TRUE;
    // The set may have been sized for another list; the smaller count bounds both indexes. With 3
    // programs against 4 rows, the first 3 are written.
    count = std::min(count, static_cast<int>(GetSize()));
    // Every program is tried; a set that is not whole on disk is a failure.
    BOOL all = TRUE;
    for (int i = 0; i < count; ++i) {
        if (!ElementAt(i).Save(files::join(folder, rows[i].pszFileName))) all = FALSE;
    }
    return all;
}

}  // namespace pathwriter
