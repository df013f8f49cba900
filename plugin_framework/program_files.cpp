// plugin_framework/program_files.cpp
#include "plugin_framework/program_files.h"
#include "plugin_framework/test_run_watch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"

namespace framework {

namespace {

constexpr int kMdiReady = 259;
constexpr int kNoProgramArea = -6;
constexpr std::size_t kPathRoom = 260;

constexpr ProgramEntry kG0Lathe[] = {{"G0Pos.eia", IDS_PROGRAM_REFERENCE_MOVE}, {"G0a.eia", IDS_PROGRAM_AFTER_INTERP}};
constexpr ProgramEntry kG0Centre[] = {{"G0Pos.eia", IDS_PROGRAM_REFERENCE_MOVE},
                                      {"G0b.eia", IDS_PROGRAM_BEFORE_INTERP},
                                      {"G0a.eia", IDS_PROGRAM_AFTER_INTERP}};
constexpr ProgramEntry kG1Lathe[] = {{"G1Pos.eia", IDS_PROGRAM_REFERENCE_MOVE},
                                     {"G1aa.eia", IDS_PROGRAM_AFTER_INTERP_DWELL},
                                     {"G1ab.eia", IDS_PROGRAM_AFTER_INTERP_NO_DWELL}};
constexpr ProgramEntry kG1Centre[] = {{"G1Pos.eia", IDS_PROGRAM_REFERENCE_MOVE},
                                      {"G1b.eia", IDS_PROGRAM_BEFORE_INTERP},
                                      {"G1aa.eia", IDS_PROGRAM_AFTER_INTERP_DWELL},
                                      {"G1ab.eia", IDS_PROGRAM_AFTER_INTERP_NO_DWELL}};
constexpr ProgramEntry kLostMotion[] = {
    {"G1Pos.eia", IDS_PROGRAM_REFERENCE_MOVE}, {"G1Pls.eia", IDS_PROGRAM_PLUS}, {"G1Min.eia", IDS_PROGRAM_MINUS}};
constexpr ProgramEntry kDwell[] = {
    {"G1Pos.eia", IDS_PROGRAM_REFERENCE_MOVE}, {"G1a.eia", IDS_PROGRAM_NO_DWELL}, {"G1b.eia", IDS_PROGRAM_DWELL}};
constexpr ProgramEntry kCircles[] = {{"InitCircle1.eia", IDS_PROGRAM_FIRST_REFERENCE_MOVE},
                                     {"Circle1.eia", IDS_PROGRAM_FIRST_CIRCLE},
                                     {"InitCircle2.eia", IDS_PROGRAM_SECOND_REFERENCE_MOVE},
                                     {"Circle2.eia", IDS_PROGRAM_SECOND_CIRCLE}};

template <std::size_t N>
const ProgramEntry* list(const ProgramEntry (&entries)[N], int& count) {
    count = static_cast<int>(N);
    return entries;
}

// The bytes of a program file: CR LF lines and a final "%".
std::string program_bytes(std::string_view text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    if (lines.empty() || lines.back() != '\n') lines += '\n';
    std::string bytes;
    for (const char c : lines) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes + "%";
}

// Whether a program ends as the generators end every program: its last line
// of code an M code (M30, or a measurement's own), then the line "%".
bool ends_as_written(std::string_view lastKept, std::string_view lastLine) {
    if (lastLine != "%" || lastKept.size() < 2 || lastKept.front() != 'M') return false;
    return lastKept.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

bool write_program(const char* text, const char* path) {
    if (path == nullptr || *path == '\0') return false;
    const std::filesystem::path file = ResolveProgramPath(path);
    const std::string folder = platform::fs::to_system_path(file.parent_path());
    if (!folder.empty() && CreateDirectoryTree(folder.c_str()) == 0) return false;
    std::error_code error;
    return platform::fs::write_file_atomic(file, program_bytes(text != nullptr ? text : ""), error);
}

}  // namespace

const ProgramEntry* GetProgramCatalogue(int kind, int machineType, int& count) {
    count = 0;
    const bool known = machineType == 0 || machineType == 1;
    switch (kind) {
    case 0:
    case 2:
        if (!known) return nullptr;
        return machineType == 0 ? list(kG0Lathe, count) : list(kG0Centre, count);
    case 1:
    case 3:
        if (!known) return nullptr;
        return machineType == 0 ? list(kG1Lathe, count) : list(kG1Centre, count);
    case 4:
        return list(kLostMotion, count);
    case 5:
    case 6:
        return list(kDwell, count);
    case 8:
        return list(kCircles, count);
    default:
        return nullptr;
    }
}

const char* GetTuningKindName(int kind) {
    static const char* const names[] = {"POSITION",     "POSITION",    "TimeConstant", "TimeConstant", "LostMotion",
                                        "VKX-FF",       "InertiaRatio", "LostMotion2", "LostMotion3"};
    if (kind < 0 || kind >= static_cast<int>(std::size(names))) return nullptr;
    return names[kind];
}

std::filesystem::path ResolveProgramPath(const char* path) {
    const std::filesystem::path given = platform::fs::from_system_path(path != nullptr ? path : "");
    std::filesystem::path resolved = given.root_path();
    bool matching = true;
    for (const auto& part : given.relative_path()) {
        // Past the first name that does not exist the rest is taken as given.
        const std::filesystem::path match =
            matching ? platform::fs::find_name_nocase(resolved, part.string()) : std::filesystem::path();
        if (match.empty()) {
            matching = false;
            resolved /= part;
            continue;
        }
        resolved = match.is_absolute() ? match : resolved / match;
    }
    return resolved;
}

int ReadProgramText(const char* path, CString& text) {
    std::string bytes;
    std::error_code error;
    if (!platform::fs::read_file(ResolveProgramPath(path), bytes, error)) return 0;
    CString kept;
    std::string_view lastKept;
    std::string_view lastLine;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lastLine = line;
        if (!line.empty() && line.front() != '%') {
            lastKept = line;
            kept += CString(line);
            kept += "\r\n";
        }
        start = end + 1;
    }
    // A file cut short (a save cut off, a partial copy) would send the NC a
    // program that stops anywhere, even inside a move: it is refused.
    if (!ends_as_written(lastKept, lastLine)) {
        CString why;
        why.Format(LoadText(IDS_PROGRAM_NOT_ENDED).GetString(), path != nullptr ? path : "");
        AfxMessageBox(LoadText(IDS_FILE_READ_FAILED) + "\n" + why, MB_ICONERROR);
        return 0;
    }
    text += kept;
    return 1;
}

bool IsCutProgramFile(const char* path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ResolveProgramPath(path), error)) return false;
    CString text;
    return ReadProgramText(path, text) == 0;
}

int SaveProgramText(const char* text, const char* path) {
    if (write_program(text, path)) return 1;
    AfxMessageBox(LoadText(IDS_FILE_SAVE_FAILED), MB_ICONERROR);
    return 0;
}

double ParseSmpTime(const char* text) {
    if (text == nullptr) return -1;
    constexpr std::size_t kPrefix = 9;  // "(smptime="
    if (std::strncmp(text, "(smptime=", kPrefix) != 0 && std::strncmp(text, "(SMPTIME=", kPrefix) != 0) return -1;
    std::string number;
    for (const char* p = text + kPrefix;; ++p) {
        if (*p == ')') return std::strtod(number.c_str(), nullptr);
        if ((*p < '0' || *p > '9') && *p != '.') return -1;  // another character, or the end without ")"
        number += *p;
    }
}

int WriteTestProgramFile(const char* text, char* path) {
    const CString folder = GetUserDataFolder() + "Program";
    if (CreateDirectoryTree(folder) == 0) return 0;
    const CString file = folder + "/test.eia";
    if (!write_program(text, file)) return 0;
    if (path != nullptr) {
        std::strncpy(path, file, kPathRoom - 1);
        path[kPathRoom - 1] = '\0';
    }
    return 1;
}

void TestRunProgramOnNc(const char* text, int serialAxis, CTestRunWatch& watch) {
    char file[kPathRoom] = {};
    if (WriteTestProgramFile(text, file) == 0) {
        AfxMessageBox(LoadText(IDS_FILE_SAVE_FAILED), MB_ICONERROR);
        return;
    }
    CKVTIF& kvtif = Kvtif();
    int system = 0;
    int axis = 0;
    kvtif.ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis);
    int state = 0;
    kvtif.CheckTuningExecReady(system, 0, &state);
    if (state != kMdiReady) {
        CString message;
        message.Format(LoadText(IDS_SET_MDI_MODE).GetString(), system + 1);
        AfxMessageBox(message, MB_ICONERROR);
    } else if (kvtif.NonSamplingSetTarget(&system, &axis) == 0) {
        const int result = kvtif.NcLoadProgram(file, 1);
        if (result == 0) watch.Follow(system);
        if (result == kNoProgramArea) AfxMessageBox(LoadText(IDS_NO_PROGRAM_AREA), MB_ICONERROR);
        if (result != 0) AfxMessageBox(LoadText(IDS_TEST_STOPPED), MB_ICONERROR);
    }
    std::error_code error;
    std::filesystem::remove(platform::fs::from_system_path(file), error);
}

}  // namespace framework
