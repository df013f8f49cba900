// plugin_libs/test_program_model/program_files.cpp
#include "plugin_libs/test_program_model/program_files.h"

#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/mbcs.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_libs/test_program_model/program_data.h"

namespace pathwriter {

namespace {

// Builds the path texts of the program root, the project folders and the scratch program, and
// reads and writes the files there. Paths are passed around as system texts and turned into disk
// paths by files::resolve just before use, which finds existing names in another letter case.
// Project settings go through the profile functions, the scratch program through
// CProgramData::Save.
constexpr const char* kProjectFile = "Project.dat";
constexpr const char* kScratchFile = "test.eia";

// -1 for a key that is missing or holds no whole number (a file cut inside it).
int read_project_key(const CString& file, const char* section, const char* key) {
    int value = 0;
    framework::ReadProjectNumber(file, section, key, value);
    return value;
}

// Resolved and then turned back into a system text, so that an existing "PROJECT.DAT" is the file
// the profile functions are given.
CString project_file_path(const char* projectFolder) {
    const std::filesystem::path path = files::resolve(files::join(projectFolder, kProjectFile));
    return CString(platform::fs::to_system_path(path));
}

}  // namespace

CString GetProgramRoot() {
    CString root(platform::fs::to_system_path(platform::fs::user_data_dir(), true));
    // Appended without a separator, so this relies on the user data text ending with one.
    root += "Program\\";
    return root;
}

bool IsValidFolderName(const char* name) {
    const CString text(name);
    if (text.IsEmpty() || text.FindOneOf("\\/:,;*?\"<>|") >= 0) return false;
    // For ".." the leading run of dots is 2 of 2 characters and the name is refused; for "..a" it
    // is 2 of 3 and the name passes.
    return text.SpanIncluding(".").GetLength() != text.GetLength();
}

bool IsValidProjectName(const char* name) { return IsValidFolderName(name); }

bool GetProjectFolder(const char* projectName, CString& folder) {
    if (!IsValidProjectName(projectName)) return false;
    // Builds the path text only; the folder is neither looked for nor created.
    folder = GetProgramRoot() + projectName;
    return true;
}

BOOL WriteProjectFile(const char* projectFolder, int machineType, int gcodeIndex) {
    const CString file = project_file_path(projectFolder);
    CString value;
    value.Format("%d", machineType);
    BOOL ok = WritePrivateProfileString("Machine", "MachineInfo", value, file);
    value.Format("%d", gcodeIndex);
    // The call stands before "&& ok" so that the second key is written even when the first one
    // failed.
    ok = WritePrivateProfileString("GCode", "Number", value, file) && ok;
    return ok;
}

void ReadProjectFile(const char* projectFolder, int& machineType, int& gcodeIndex) {
    const CString file = project_file_path(projectFolder);
    machineType = read_project_key(file, "Machine", "MachineInfo");
    gcodeIndex = read_project_key(file, "GCode", "Number");
}

CString GetScratchProgramPath() { return GetProgramRoot() + kScratchFile; }

BOOL SaveScratchProgram(const CString& text, CString& path) {
    if (!files::make_folder(GetProgramRoot())) return FALSE;
    // Set before the save, so path is filled even when writing fails; it stays untouched when the
    // root cannot be made.
    path = GetScratchProgramPath();
    CProgramData program;
    program.SetText(text);
    return program.Save(path);
}

BOOL RemoveScratchProgram() {
    std::error_code error;
    // Removing a file that does not exist also gives FALSE, so FALSE need not mean that a file was
    // left behind.
    return std::filesystem::remove(files::resolve(GetScratchProgramPath()), error) ? TRUE : FALSE;
}

}  // namespace pathwriter

namespace pathwriter::files {

// Goes down from the root one component at a time. A name that exists as given wins over one
// differing in case, which matters where the disk holds both "Program" and "PROGRAM". After the
// first miss the lookups stop, since nothing can exist below a missing folder.
std::filesystem::path resolve(const CString& path) {
    const std::filesystem::path given = platform::fs::from_system_path(path.view());
    std::filesystem::path out = given.root_path();
    bool exists = true;
    for (const auto& part : given.relative_path()) {
        if (part.empty()) continue;  // a trailing separator
        if (exists) {
            std::error_code error;
            const std::filesystem::path exact = out / part;
            // symlink_status does not follow links, so a link whose target is gone still counts as
            // existing.
            if (std::filesystem::exists(std::filesystem::symlink_status(exact, error))) {
                out = exact;
                continue;
            }
            // An empty out means a relative path whose first component is looked up in the current
            // folder.
            const std::filesystem::path found = platform::fs::find_name_nocase(out.empty() ? "." : out,
                                                                               part.string());
            if (!found.empty()) {
                // Only the name is taken over, so the "." used for the search does not get into
                // the result.
                out /= found.filename();
                continue;
            }
            exists = false;
        }
        out /= part;
    }
    return out;
}

bool make_folder(const CString& path) {
    std::error_code error;
    return platform::fs::make_directories(resolve(path), error);
}

CString join(const CString& a, const CString& b) {
    CString out(a);
    const std::string_view text = out.view();
    // The last character, not the last byte: 0x5C can be a trail byte.
    const std::size_t last = platform::mbcs::prev_char(text, text.size());
    const bool separated = !text.empty() && (text.substr(last) == "\\" || text.substr(last) == "/");
    // An empty first part gives b alone; a separator in front would turn a relative path into a
    // rooted one.
    if (!text.empty() && !separated) out += '\\';
    out += b;
    return out;
}

}  // namespace pathwriter::files
