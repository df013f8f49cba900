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
#include <vector>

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
    Complete,   // its last line of code holds an M code, then the line "%"
    NoEndMark,  // no "%" line at the end: cut short, as a cut loses that line first
    NoMCode,    // "%" at the end, but no M code on the last line of code before it
    // The last line of code holds its M code, but another block follows it
    // there after an end of block ";": that block is the program's last.
    CodeAfterEndOfBlock,
    // The last line of code leaves a comment open: the NC stops on it.
    OpenComment,
};

struct ProgramEnd {
    Ending ending = Ending::NoEndMark;
    int lastCodeLine = 0;  // 1-based line of the last line of code; 0 when there is none
};

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kDigits = "0123456789";
constexpr char kEndOfBlock = ';';
// Older editors end a file with the DOS end-of-file byte; it and blanks may
// follow the "%" on its line and stand on the lines after it.
constexpr std::string_view kAfterEndMark = " \t\x1A";

// The blocks of a line as the NC reads them: its text cut at each end of
// block ";", with each comment "(...)" a blank (one left open runs to the
// line's end, its ";" a part of it).
std::vector<std::string> line_blocks(std::string_view line) {
    std::vector<std::string> blocks(1);
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '(') {
            at = std::min(line.find(')', at), line.size());
            blocks.back() += ' ';
        } else if (line[at] == kEndOfBlock) {
            blocks.emplace_back();
        } else {
            blocks.back() += line[at];
        }
    }
    return blocks;
}

bool has_code(std::string_view block) { return block.find_first_not_of(kBlanks) != std::string_view::npos; }

// A line with a block of code, not a comment line nor one of blanks or ends of block alone.
bool is_code_line(std::string_view line) {
    const std::vector<std::string> blocks = line_blocks(line);
    return std::any_of(blocks.begin(), blocks.end(), [](const std::string& b) { return has_code(b); });
}

// Whether a block holds an M code: an M word (either case) of whole digits,
// wherever it stands among the block's words.
bool holds_m_word(std::string_view block) {
    for (std::size_t at = 0; at < block.size(); ++at) {
        if (std::toupper(static_cast<unsigned char>(block[at])) != 'M') continue;
        const std::size_t end = std::min(block.find_first_not_of(kDigits, at + 1), block.size());
        if (end > at + 1 && (end == block.size() || block[end] != '.')) return true;
    }
    return false;
}

// Whether a comment "(" on the line is never closed by its ")".
bool leaves_comment_open(std::string_view line) {
    for (std::size_t at = line.find('('); at != std::string_view::npos; at = line.find('(', at + 1)) {
        at = line.find(')', at);
        if (at == std::string_view::npos) return true;
    }
    return false;
}

// How the last line of code ends the program: its last block holds the M code.
Ending judge_last_code_line(std::string_view line) {
    if (leaves_comment_open(line)) return Ending::OpenComment;
    std::vector<std::string> blocks = line_blocks(line);
    std::erase_if(blocks, [](const std::string& b) { return !has_code(b); });
    if (blocks.empty()) return Ending::NoMCode;
    if (holds_m_word(blocks.back())) return Ending::Complete;
    const bool earlier =
        std::any_of(blocks.begin(), blocks.end() - 1, [](const std::string& b) { return holds_m_word(b); });
    return earlier ? Ending::CodeAfterEndOfBlock : Ending::NoMCode;
}

// A line that may follow the end mark: empty, or blanks and end-of-file bytes.
bool is_after_end_mark(std::string_view line) {
    return line.find_first_not_of(kAfterEndMark) == std::string_view::npos;
}

// The line "%" that ends a program, with what may follow it on its line.
bool is_end_mark(std::string_view line) {
    return !line.empty() && line.front() == '%' && is_after_end_mark(line.substr(1));
}

// The lines of a file's bytes, each without its line end.
std::vector<std::string_view> split_lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The lines a program's readers take from a file's bytes (every line up to
// the end mark neither empty nor beginning with "%", ended by CR LF) into
// kept, when given, and how the file ends.
ProgramEnd scan_program(std::string_view bytes, CString* kept) {
    const std::vector<std::string_view> lines = split_lines(bytes);
    std::size_t programEnd = lines.size();
    while (programEnd > 0 && is_after_end_mark(lines[programEnd - 1])) --programEnd;
    const bool ended = programEnd > 0 && is_end_mark(lines[programEnd - 1]);
    // What follows the end mark is no part of the program; without one, every line is.
    if (!ended) programEnd = lines.size();
    ProgramEnd found;
    for (std::size_t i = 0; i < programEnd; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == '%') continue;
        if (is_code_line(line)) found.lastCodeLine = static_cast<int>(i) + 1;
        if (kept != nullptr) {
            *kept += CString(line);
            *kept += "\r\n";
        }
    }
    if (!ended) {
        found.ending = Ending::NoEndMark;
    } else if (found.lastCodeLine == 0) {
        found.ending = Ending::NoMCode;
    } else {
        found.ending = judge_last_code_line(lines[static_cast<std::size_t>(found.lastCodeLine) - 1]);
    }
    return found;
}

// What a program that does not end as a program lacks, with its file.
CString refusal_text(const ProgramEnd& end, const char* path) {
    const char* const file = path != nullptr ? path : "";
    CString why;
    switch (end.ending) {
    case Ending::NoEndMark:
        why.Format(LoadText(IDS_PROGRAM_NOT_ENDED).GetString(), file);
        break;
    case Ending::CodeAfterEndOfBlock:
        why.Format(LoadText(IDS_PROGRAM_BLOCK_AFTER_M_CODE).GetString(), end.lastCodeLine, file);
        break;
    case Ending::OpenComment:
        why.Format(LoadText(IDS_PROGRAM_OPEN_COMMENT).GetString(), end.lastCodeLine, file);
        break;
    default:
        why.Format(LoadText(IDS_PROGRAM_NO_M_CODE).GetString(), file);
        break;
    }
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
    if (const ProgramEnd end = scan_program(bytes, &kept); end.ending != Ending::Complete) {
        AfxMessageBox(LoadText(IDS_FILE_READ_FAILED) + "\n" + refusal_text(end, path), MB_ICONERROR);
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
    return scan_program(bytes, &text).ending == Ending::Complete ? ProgramFileState::Read : ProgramFileState::Refused;
}

bool IsCutProgramFile(const char* path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ResolveProgramPath(path), error)) return false;
    CString text;
    return ReadProgramText(path, text) == 0;
}

bool CheckProgramTextEnds(const char* text, const char* path) {
    const ProgramEnd end = scan_program(program_bytes(text != nullptr ? text : ""), nullptr);
    if (end.ending == Ending::Complete) return true;
    AfxMessageBox(refusal_text(end, path), MB_ICONERROR);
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
