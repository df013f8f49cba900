// plugin_framework/program_files.cpp
#include "plugin_framework/program_files.h"
#include "plugin_framework/test_run_watch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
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
    Complete,   // a block ends the program, and the file ends with the line "%"
    NoEndMark,  // no "%" line at the end: cut short, as a cut loses that line first
    NoCode,     // "%" at the end, but no block of code before it
    NoMCode,    // the program's last block holds no M code
    // A "%" line before the end mark ends the tape, and the last block before
    // it holds no M code: the NC reads nothing after it.
    TapeEndsEarly,
    Unreadable,  // a block before the program's end is one the NC cannot read
};

struct ProgramEnd {
    Ending ending = Ending::NoEndMark;
    int line = 0;     // 1-based line the refusal names (the block's, or the file's last)
    CString why;      // what the NC cannot read in that line's block
    int tapeEnd = 0;  // the "%" line before the end mark where the NC stops reading
};

constexpr std::string_view kBlanks = " \t";
constexpr char kEndOfBlock = ';';
constexpr char kTapeMark = '%';
// The M codes after whose block the NC reads no further: program end and end-and-rewind.
constexpr int kProgramEndCodes[] = {2, 30};
// The largest G, M or L value the NC takes in a block.
constexpr double kLargestWholeWord = std::numeric_limits<int>::max();
// Older editors end a file with the DOS end-of-file byte; it and blanks may
// follow the "%" on its line and stand on the lines after it.
constexpr std::string_view kAfterEndMark = " \t\x1A";

// Reads a number at line[at] as the NC does: a sign, digits, a point and
// digits, with at least a digit or the point; at is left past it.
bool read_number(std::string_view line, std::size_t& at, double& value, bool& plain) {
    const std::size_t start = at;
    const bool sign = at < line.size() && (line[at] == '+' || line[at] == '-');
    if (sign) ++at;
    bool digits = false;
    bool point = false;
    for (; at < line.size(); ++at) {
        if (std::isdigit(static_cast<unsigned char>(line[at])) != 0) {
            digits = true;
        } else if (line[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits && !point) {
        at = start;
        return false;
    }
    value = std::strtod(std::string(line.substr(start, at - start)).c_str(), nullptr);
    plain = !sign && !point;
    return true;
}

// What the NC's reader makes of a line, block by block, up to the block that
// ends the program (after it the NC reads nothing more).
struct LineReading {
    bool anyBlock = false;     // a block with a word the NC acts on (a sequence number alone is none)
    bool lastHoldsM = false;   // the line's last such block holds an M code
    bool endsProgram = false;  // a block holding M2 or M30
    CString fault;             // why a block cannot be read; empty when every block read
};

// A character that starts no word, as the box names it (a double-byte one whole).
CString stray_character(std::string_view line, std::size_t at) {
    const bool doubleByte = static_cast<unsigned char>(line[at]) >= 0x80 && at + 1 < line.size();
    return CString(std::string(line.substr(at, doubleByte ? 2 : 1)).c_str());
}

CString format_reason(UINT id, const char* what) {
    CString reason;
    reason.Format(LoadText(id).GetString(), what);
    return reason;
}

LineReading read_line(std::string_view line) {
    LineReading reading;
    bool code = false;
    bool holdsM = false;
    bool ends = false;
    const auto close_block = [&] {
        if (code) {
            reading.anyBlock = true;
            reading.lastHoldsM = holdsM;
            reading.endsProgram = ends;
        }
        code = holdsM = ends = false;
    };
    const auto fail = [&](CString why) {
        reading.fault = std::move(why);
        return reading;
    };
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == kEndOfBlock) {
            ++at;
            close_block();
            if (reading.endsProgram) return reading;
            continue;
        }
        if (kBlanks.find(c) != std::string_view::npos) {
            ++at;
            continue;
        }
        if (c == '(') {
            at = line.find(')', at);
            if (at == std::string_view::npos) return fail(LoadText(IDS_PROGRAM_OPEN_COMMENT));
            ++at;
            continue;
        }
        double value = 0;
        bool plain = false;
        if (c == ',') {
            // ",R" (synchronous tapping) is the one comma word; ",R0" is none.
            ++at;
            if (at >= line.size() || std::toupper(static_cast<unsigned char>(line[at])) != 'R') {
                return fail(LoadText(IDS_PROGRAM_COMMA_WORD));
            }
            ++at;
            if (!read_number(line, at, value, plain)) return fail(LoadText(IDS_PROGRAM_COMMA_WORD));
            code = code || value != 0.0;
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (letter < 'A' || letter > 'Z') return fail(format_reason(IDS_PROGRAM_NOT_A_WORD, stray_character(line, at)));
        ++at;
        const char name[] = {letter, '\0'};
        if (!read_number(line, at, value, plain)) return fail(format_reason(IDS_PROGRAM_NO_NUMBER, name));
        if (letter == 'M' && !plain) return fail(LoadText(IDS_PROGRAM_M_CODE_NOT_WHOLE));
        if (letter == 'N' || letter == 'O') continue;
        if ((letter == 'G' || letter == 'M' || letter == 'L') && !(std::fabs(value) <= kLargestWholeWord)) {
            return fail(format_reason(IDS_PROGRAM_VALUE_OUT_OF_RANGE, name));
        }
        if (letter == 'M') {
            holdsM = true;
            ends = ends || std::find(std::begin(kProgramEndCodes), std::end(kProgramEndCodes),
                                     static_cast<int>(value)) != std::end(kProgramEndCodes);
        }
        code = true;
    }
    close_block();
    return reading;
}

// A line that may follow the end mark: empty, or blanks and end-of-file bytes.
bool is_after_end_mark(std::string_view line) {
    return line.find_first_not_of(kAfterEndMark) == std::string_view::npos;
}

// The line "%" that ends a program, with what may follow it on its line.
bool is_end_mark(std::string_view line) {
    return !line.empty() && line.front() == kTapeMark && is_after_end_mark(line.substr(1));
}

// A tape mark line as the NC reads it: "%" its first character but blanks.
bool is_tape_mark_line(std::string_view line) {
    const std::size_t first = line.find_first_not_of(kBlanks);
    return first != std::string_view::npos && line[first] == kTapeMark;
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

// How the program before the end mark (its first endMark lines) ends as the
// NC reads it: block by block, a tape mark line after a block ending the
// tape, and nothing read after the block that ends the program (M2, M30).
// Without such a block, the program's last block must hold its M code (a
// measurement may end on its own M code): a file without one may be cut.
ProgramEnd read_as_nc(const std::vector<std::string_view>& lines, std::size_t endMark) {
    ProgramEnd found;
    int lastBlockLine = 0;
    bool lastHoldsM = false;
    for (std::size_t i = 0; i < endMark; ++i) {
        const int number = static_cast<int>(i) + 1;
        if (is_tape_mark_line(lines[i])) {
            if (lastBlockLine == 0) continue;  // a leading tape mark
            // The end of tape: what follows is never read.
            found.ending = lastHoldsM ? Ending::Complete : Ending::TapeEndsEarly;
            found.line = lastBlockLine;
            found.tapeEnd = number;
            return found;
        }
        const LineReading reading = read_line(lines[i]);
        if (!reading.fault.IsEmpty()) {
            found.ending = Ending::Unreadable;
            found.line = number;
            found.why = reading.fault;
            return found;
        }
        if (reading.anyBlock) {
            lastBlockLine = number;
            lastHoldsM = reading.lastHoldsM;
        }
        if (reading.endsProgram) {
            found.ending = Ending::Complete;
            found.line = number;
            return found;
        }
    }
    if (lastBlockLine == 0) {
        found.ending = Ending::NoCode;
        found.line = static_cast<int>(endMark) + 1;
    } else {
        found.ending = lastHoldsM ? Ending::Complete : Ending::NoMCode;
        found.line = lastBlockLine;
    }
    return found;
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
    if (ended) {
        --programEnd;
    } else {
        programEnd = lines.size();
    }
    ProgramEnd found;
    if (ended) {
        found = read_as_nc(lines, programEnd);
    } else {
        found.line = std::max(1, static_cast<int>(lines.size()));
    }
    // The NC reads nothing after a tape mark that ends its reading, so the
    // lines after it are no part of the program either: kept, they would be
    // read (and saved) as the program's once that mark was dropped.
    const std::size_t keptEnd = found.tapeEnd > 0 ? static_cast<std::size_t>(found.tapeEnd) - 1 : programEnd;
    for (std::size_t i = 0; kept != nullptr && i < keptEnd; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == kTapeMark) continue;
        *kept += CString(line);
        *kept += "\r\n";
    }
    return found;
}

// What a program that does not end as a program lacks, with its file as it
// is named on this system (a stored path may hold the other separator).
CString refusal_text(const ProgramEnd& end, const char* path) {
    const std::string file = platform::fs::to_system_path(ResolveProgramPath(path));
    CString why;
    switch (end.ending) {
    case Ending::NoEndMark: why.Format(LoadText(IDS_PROGRAM_NOT_ENDED).GetString(), end.line, file.c_str()); break;
    case Ending::TapeEndsEarly:
        why.Format(LoadText(IDS_PROGRAM_TAPE_ENDS_EARLY).GetString(), end.line, end.tapeEnd, file.c_str());
        break;
    case Ending::NoCode: why.Format(LoadText(IDS_PROGRAM_NO_CODE).GetString(), end.line, file.c_str()); break;
    case Ending::Unreadable:
        why.Format(LoadText(IDS_PROGRAM_UNREADABLE_BLOCK).GetString(), end.line, end.why.GetString(), file.c_str());
        break;
    default: why.Format(LoadText(IDS_PROGRAM_NO_M_CODE).GetString(), end.line, file.c_str()); break;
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
