// plugin_framework/program_files.cpp
#include "plugin_framework/program_files.h"
#include "plugin_framework/test_run_watch.h"

#include <algorithm>
#include <cctype>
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

// How a program file ends, as its readers judge it.
enum class Ending {
    Complete,   // its last line of code an M code, then the line "%"
    NoEndMark,  // no "%" line at the end: cut short, as a cut loses that line first
    NoMCode,    // "%" at the end, but no M code as the last line of code before it
};

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kDigits = "0123456789";
// What may follow a program's closing M word on its line: the end of block, a
// blank (and whatever comes after it) or a comment.
constexpr std::string_view kAfterMWord = "; \t(";

std::size_t skip_blanks(std::string_view line, std::size_t at) {
    return std::min(line.find_first_not_of(kBlanks, at), line.size());
}

// Where the word of an address letter (either case) and its digits that
// starts at `at` ends; npos when no such word starts there.
std::size_t word_end(std::string_view line, std::size_t at, char address) {
    if (at >= line.size() || std::toupper(static_cast<unsigned char>(line[at])) != address)
        return std::string_view::npos;
    const std::size_t end = std::min(line.find_first_not_of(kDigits, at + 1), line.size());
    return end > at + 1 ? end : std::string_view::npos;
}

// A line of code, not a comment line nor one of blanks or an end of block alone.
bool is_code_line(std::string_view line) {
    const std::size_t at = skip_blanks(line, 0);
    return at < line.size() && line[at] != '(' && line[at] != ';';
}

// Whether a line of code is an M code: its first word an M word, after the
// line's N word when it has one, and nothing but the line's end, ";", a
// blank or a comment right after it.
bool is_m_code_line(std::string_view line) {
    std::size_t at = skip_blanks(line, 0);
    if (const std::size_t sequence = word_end(line, at, 'N'); sequence != std::string_view::npos)
        at = skip_blanks(line, sequence);
    const std::size_t end = word_end(line, at, 'M');
    if (end == std::string_view::npos) return false;
    return end == line.size() || kAfterMWord.find(line[end]) != std::string_view::npos;
}

// The lines a program's readers take from a file's bytes (every line neither
// empty nor beginning with "%", ended by CR LF) into kept, when given, and
// how the file ends.
Ending scan_program(std::string_view bytes, CString* kept) {
    std::string_view lastCode;
    std::string_view lastLine;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lastLine = line;
        if (!line.empty() && line.front() != '%') {
            if (is_code_line(line)) lastCode = line;
            if (kept != nullptr) {
                *kept += CString(line);
                *kept += "\r\n";
            }
        }
        start = end + 1;
    }
    if (lastLine != "%") return Ending::NoEndMark;
    return is_m_code_line(lastCode) ? Ending::Complete : Ending::NoMCode;
}

// What a program that does not end as a program lacks, with its file.
CString refusal_text(Ending ending, const char* path) {
    CString why;
    why.Format(LoadText(ending == Ending::NoEndMark ? IDS_PROGRAM_NOT_ENDED : IDS_PROGRAM_NO_M_CODE).GetString(),
               path != nullptr ? path : "");
    return why;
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

int ReadProgramText(const char* path, CString& text, ProgramFileState* state) {
    const auto tell = [state](ProgramFileState s) {
        if (state != nullptr) *state = s;
    };
    std::string bytes;
    std::error_code error;
    if (!platform::fs::read_file(ResolveProgramPath(path), bytes, error)) {
        tell(ProgramFileState::Missing);
        return 0;
    }
    CString kept;
    // A file cut short (a save cut off, a partial copy) would send the NC a
    // program that stops anywhere, even inside a move: it is refused.
    if (const Ending ending = scan_program(bytes, &kept); ending != Ending::Complete) {
        AfxMessageBox(LoadText(IDS_FILE_READ_FAILED) + "\n" + refusal_text(ending, path), MB_ICONERROR);
        tell(ProgramFileState::Refused);
        return 0;
    }
    text += kept;
    tell(ProgramFileState::Read);
    return 1;
}

ProgramFileState ReadProgramLines(const char* path, CString& text) {
    std::string bytes;
    std::error_code error;
    if (!platform::fs::read_file(ResolveProgramPath(path), bytes, error)) return ProgramFileState::Missing;
    return scan_program(bytes, &text) == Ending::Complete ? ProgramFileState::Read : ProgramFileState::Refused;
}

bool IsCutProgramFile(const char* path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ResolveProgramPath(path), error)) return false;
    CString text;
    return ReadProgramText(path, text) == 0;
}

bool CheckProgramTextEnds(const char* text, const char* path) {
    const Ending ending = scan_program(program_bytes(text != nullptr ? text : ""), nullptr);
    if (ending == Ending::Complete) return true;
    AfxMessageBox(refusal_text(ending, path), MB_ICONERROR);
    return false;
}

int SaveProgramText(const char* text, const char* path) {
    // What the readers would refuse is not written: the user mends it first.
    if (!CheckProgramTextEnds(text, path)) return 0;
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
