// kvtif/parameter_files.cpp
#include "kvtif/parameter_files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

// Loads the parameter definitions of servo.csv and nc.csv into one shared table set and looks them
// up by name or number. It also holds the fixed table that gives NC parameters their addresses,
// which works without either file. The loaders clear their own table before reading, and a table
// counts as loaded only when it has at least one row. Lookups scan from the top, so the first of
// several equal entries wins. Row pointers into the loaded tables last until the next load or
// FreeData.
constexpr std::size_t kMaxField = 99;
constexpr long kMaxServoRows = 65536;
// Divides the address table between its two lookups. An acceleration row added or removed moves
// this border, and the static_assert below checks only the total.
constexpr std::size_t kAccelerationRows = 12;

// Rows 0 to 11 are the acceleration parameters, the rest the NC parameters
// the library addresses by name.
constexpr ParameterAddress kParameterAddressTable[] = {
    {0, 0, "MAX_SPEED", "rapid", {127, 2}, {2001, 42001}},
    {0, 0, "TIME_CONSTANT1", "G0tL", {127, 2}, {2004, 42004}},
    {0, 0, "TIME_CONSTANT2", "SfiltG0", {126, 1}, {1569, 41569}},
    {0, 1, "MAX_SPEED", "G1bF", {126, 1}, {201, 41206}},
    {0, 1, "TIME_CONSTANT1", "G1btL", {126, 1}, {202, 41207}},
    {0, 1, "TIME_CONSTANT2", "SfiltG1", {126, 1}, {1568, 41568}},
    {1, 0, "MAX_SPEED", "rapid", {127, 2}, {2001, 42001}},
    {1, 0, "TIME_CONSTANT1", "G0tL", {127, 2}, {2004, 42004}},
    {1, 0, "TIME_CONSTANT2", "G0t1", {127, 2}, {2005, 42005}},
    {1, 1, "MAX_SPEED", "clamp", {127, 2}, {2002, 42002}},
    {1, 1, "TIME_CONSTANT1", "G1tL", {127, 2}, {2007, 42007}},
    {1, 1, "TIME_CONSTANT2", "G1t1", {127, 2}, {2008, 42008}},
    {0, 0, "FWD_G_G0", "ffgaing0", {127, 2}, {2068, 42068}},
    {0, 0, "FWD_G_G1", "fwd_g", {127, 2}, {2010, 42010}},
    {0, 0, "BEFORE_INTERP_G0_MAX_SPEED", "rapid", {127, 2}, {2001, 42001}},
    {0, 0, "BEFORE_INTERP_G0_TIME_CONST1", "G0tL", {127, 2}, {2004, 42004}},
    {0, 0, "BEFORE_INTERP_G0_TIME_CONST2", "SfiltG0", {126, 1}, {1569, 41569}},
    {0, 1, "BEFORE_INTERP_G1_MAX_SPEED", "G1bF", {126, 1}, {201, 41206}},
    {0, 1, "BEFORE_INTERP_G1_TIME_CONST1", "G1btL", {126, 1}, {202, 41207}},
    {0, 1, "BEFORE_INTERP_G1_TIME_CONST2", "SfiltG1", {126, 1}, {1568, 41568}},
    {1, 0, "AFTER_INTERP_G0_MAX_SPEED", "rapid", {127, 2}, {2001, 42001}},
    {1, 0, "AFTER_INTERP_G0_TIME_CONST1", "G0tL", {127, 2}, {2004, 42004}},
    {1, 0, "AFTER_INTERP_G0_TIME_CONST2", "G0t1", {127, 2}, {2005, 42005}},
    {1, 1, "AFTER_INTERP_G1_MAX_SPEED", "clamp", {127, 2}, {2002, 42002}},
    {1, 1, "AFTER_INTERP_G1_TIME_CONST1", "G1tL", {127, 2}, {2007, 42007}},
    {1, 1, "AFTER_INTERP_G1_TIME_CONST2", "G1t1", {127, 2}, {2008, 42008}},
    {0, 0, "VKXFF_OFF", "vkxff_off", {127, 2}, {2139, 42139}},
    {0, 0, "SYS_ON", "SYS_ON", {126, 1}, {1, 41001}},
    {0, 0, "BASE_I", "base_I", {126, 1}, {11, 41026}},
    {0, 0, "BASE_J", "base_J", {126, 1}, {12, 41027}},
    {0, 0, "BASE_K", "base_K", {126, 1}, {13, 41028}},
    {0, 0, "I_INCH", "I_inch", {126, 1}, {24, 41041}},
    {0, 0, "CMDTYP", "cmdtyp", {126, 1}, {20, 41037}},
    {0, 0, "ABSINC", "AbsInc", {126, 1}, {76, 41076}},
    {0, 0, "I_UNIT", "I_unit", {126, 1}, {5, 41003}},
    {0, 0, "SMGST", "smgst", {127, 2}, {2003, 42003}},
};
// Stops the build when the number of rows changes without this figure.
static_assert(std::size(kParameterAddressTable) == 36);

// Binary mode keeps the carriage returns, which both parsers drop themselves. False means the file
// could not be opened; an empty file succeeds with no bytes.
bool read_whole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// The -1 for other characters is what ends the digit loop in limit_value.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A limit: hexadecimal after 0x or 0X, read up to the first character that is
// not a hex digit (the prefix alone is 0); else decimal with an optional sign.
int limit_value(const std::string& field) {
    // 0xFFFF gives 65535 and -100 gives -100. A decimal limit stops at the first character that
    // does not fit, so an empty field is 0.
    if (field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        // Unsigned, so the shift has no sign to overflow into: 0xFFFFFFFF comes out as -1, and of
        // more than eight digits the last eight remain.
        std::uint32_t value = 0;
        for (std::size_t i = 2; i < field.size() && hex_digit(field[i]) >= 0; ++i)
            value = (value << 4) | static_cast<std::uint32_t>(hex_digit(field[i]));
        return static_cast<int>(value);
    }
    return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

// Has no hexadecimal form, unlike limit_value: 0x10 yields 0 here, because reading stops at the x.
int decimal(const std::string& field) { return static_cast<int>(std::strtol(field.c_str(), nullptr, 10)); }

// Line 1 of servo.csv: 1 to 8 digits and nothing else, at most 65536.
long servo_row_count(const std::string& line) {
    std::string digits = line;
    // The caller cuts the line at the newline, so a file with CRLF line ends still has its
    // carriage return here.
    if (!digits.empty() && digits.back() == '\r') digits.pop_back();
    if (digits.empty() || digits.size() > 8) return 0;
    for (const char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    const long n = std::strtol(digits.c_str(), nullptr, 10);
    // 65536 is accepted and 65537 gives 0, which the loader treats as a file without rows.
    return n > kMaxServoRows ? 0 : n;
}

// nc.csv, character by character. Fields end at a comma, a line end, or a
// blank after their first character; a comma right after such a blank closes
// the same field, so "name ,10" and "name 10" read alike.
class NcReader {
public:
    // Rows are appended to the caller's vector, and its size is compared with the wanted count, so
    // it must be empty at the start.
    explicit NcReader(std::vector<NcParameterDefinition>& rows) : m_rows(rows) {}

    int read(const std::string& bytes) {
        // Runs one step past the last byte so that a final line without a newline is closed as
        // well.
        for (std::size_t i = 0; i <= bytes.size() && !m_done; ++i) {
            if (i == bytes.size()) {
                end_line();
                break;
            }
            const char c = bytes[i];
            if (c == '\r') continue;
            if (m_state == State::skip_line) {
                if (c == '\n') start_rows();
                continue;
            }
            if (c == '\n') {
                end_line();
            } else if (c == ',') {
                // Without a blank before it, each comma closes a field, even an empty one: in
                // "name,,10" the lower limit becomes 0 and 10 is the upper limit.
                if (!m_closed_by_blank) end_field();
                m_closed_by_blank = false;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                // Leading blanks and the later ones of a run find the field empty and close
                // nothing.
                if (!m_field.empty()) {
                    end_field();
                    m_closed_by_blank = true;
                }
            } else {
                m_closed_by_blank = false;
                // The 100th character of a field ends the read as a failure. Rows already stored
                // stay, the unfinished one is dropped.
                if (m_field.size() >= kMaxField) {
                    m_result = kFailed;
                    break;
                }
                m_field.push_back(c);
            }
        }
        return m_result;
    }

private:
    enum class State { count, skip_line, row };

    // Runs before each row, the first included, so a count of 0 ends the read before any row is
    // parsed. The fresh row keeps values of the previous line from showing through in a short one.
    void start_rows() {
        m_state = State::row;
        m_position = 0;
        m_closed_by_blank = false;
        m_row = NcParameterDefinition{};
        // Compares stored rows, not lines, so blank lines do not use up the count.
        if (static_cast<long>(m_rows.size()) >= m_wanted) m_done = true;
    }

    // The position selects the member to fill; fields after the fourth are counted but not kept.
    void end_field() {
        if (m_state == State::count) {
            // An empty count is a failure; the next field is taken as the count.
            if (m_field.empty()) {
                // This result is not reset later, so the read reports failure even if a count and
                // rows follow. An empty file ends up here too.
                m_result = kFailed;
            } else {
                // Text that is not a number gives 0 and thus no rows, without a failure.
                m_wanted = std::strtol(m_field.c_str(), nullptr, 10);
                m_state = State::skip_line;
            }
        } else {
            switch (m_position) {
            case 0: m_row.name = m_field; break;
            case 1: m_row.lower = limit_value(m_field); break;
            case 2: m_row.upper = limit_value(m_field); break;
            case 3: m_row.attribute = decimal(m_field); break;
            default: break;
            }
            ++m_position;
        }
        // Must be empty again before the next character, since the handling of blanks relies on
        // it.
        m_field.clear();
    }

    // For rows, the check for a lone name has to come before end_field, which changes the position
    // and clears the field it looks at. "A" and "A " add nothing, but "A," adds a row whose lower
    // limit is 0.
    void end_line() {
        if (m_state == State::count) {
            end_field();
            // The count ended line 1 itself: there is nothing of it left to skip.
            if (m_state == State::skip_line) start_rows();
            return;
        }
        if (m_state != State::row) return;
        // A name the line end closes, or a name followed by blanks only, adds no row.
        const bool name_alone = m_position == 0 || (m_position == 1 && m_closed_by_blank && m_field.empty());
        // If a blank already closed the last field, closing again would store an empty one in the
        // next member.
        if (!m_field.empty() || !m_closed_by_blank) end_field();
        // A blank line, or one whose first field is empty, has no name and is passed over.
        if (!name_alone && !m_row.name.empty()) m_rows.push_back(m_row);
        start_rows();
    }

    std::vector<NcParameterDefinition>& m_rows;
    State m_state = State::count;
    std::string m_field;
    // Set by the blank that closes a field and cleared by the next comma, the next character of a
    // field or the next row.
    bool m_closed_by_blank = false;
    int m_position = 0;
    long m_wanted = 0;
    bool m_done = false;
    int m_result = kOk;
    NcParameterDefinition m_row;
};

// The comparison is exact and case-sensitive.
bool name_is(const std::string& stored, const char* name) { return std::strcmp(stored.c_str(), name) == 0; }

// Takes a null name as not found, which spares its callers their own check.
const ServoParameterDefinition* servo_row(const char* name) {
    if (!name) return nullptr;
    for (const auto& row : parameter_tables().servo)
        if (name_is(row.name, name)) return &row;
    return nullptr;
}

ParameterTables g_tables;

}  // namespace

ParameterTables& parameter_tables() { return g_tables; }

// The second entry of each pair is for the R31: MAX_SPEED at stage 0, feed 0 has major 127 and
// minor 2001, or 2 and 42001 there. The controller type is read on every call, so it must be set
// beforehand.
int parameter_major(const ParameterAddress& row) { return row.major[state().controller_type == kControllerR31 ? 1 : 0]; }
int parameter_minor(const ParameterAddress& row) { return row.minor[state().controller_type == kControllerR31 ? 1 : 0]; }

}  // namespace kvtif

using namespace kvtif;

// Old rows go first, so a file that cannot be opened leaves an empty table rather than outdated
// rows.
int ReadServoParameterFile() {
    g_tables.servo.clear();
    g_tables.servo_loaded = false;
    std::string bytes;
    if (!read_whole(paths().servo_csv, bytes)) return kFailed;
    const std::size_t first_end = bytes.find('\n');
    if (first_end == std::string::npos) return kFailed;
    const long rows = servo_row_count(bytes.substr(0, first_end));
    // Succeeds but leaves the table marked as not loaded, so RereadParameterFile will try the file
    // again.
    if (rows == 0) return kOk;

    ServoParameterDefinition row;
    std::string field;
    int position = 1;
    bool too_long = false;
    // Fields count from 1. "KP,1,2,3,4,0,100,5" stores the name, numbers 1 to 4, and limits 0 and
    // 100; the closing 5 has no comma after it and is handled at the newline as the attribute.
    auto store = [&](int at) {
        switch (at) {
        case 1: row.name = field; break;
        case 2: case 3: case 4: case 5: row.number[at - 2] = decimal(field); break;
        case 6: row.lower = limit_value(field); break;
        case 7: row.upper = limit_value(field); break;
        default: break;
        }
        field.clear();
    };
    // Lines beyond the announced count are ignored, and a shorter file simply yields fewer rows. A
    // row joins the table at its newline.
    for (std::size_t i = first_end + 1; i < bytes.size() && static_cast<long>(g_tables.servo.size()) < rows; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            // The field that ends the line is the attribute, wherever it stands;
            // the fields the line did not reach keep the row before's values.
            row.attribute = decimal(field);
            field.clear();
            position = 1;
            g_tables.servo.push_back(row);
            continue;
        }
        // Must follow the newline test, as a newline is white space too. Blanks inside a field are
        // dropped as well, so "A B" is stored as AB, and carriage returns disappear here.
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == ',') {
            store(position++);
            continue;
        }
        if (field.size() >= kMaxField) {
            too_long = true;
            break;
        }
        field.push_back(c);
    }
    // A field longer than the reader holds ends the read with the rows before it.
    g_tables.servo_loaded = !g_tables.servo.empty();
    // The rows before an overlong field remain usable although the caller is told of a failure.
    return too_long ? kFailed : kOk;
}

// As with servo.csv, rows stored before a failure stay and count as loaded.
int ReadNcParameterFile() {
    g_tables.nc.clear();
    g_tables.nc_loaded = false;
    std::string bytes;
    if (!read_whole(paths().nc_csv, bytes)) return kFailed;
    const int result = NcReader(g_tables.nc).read(bytes);
    g_tables.nc_loaded = !g_tables.nc.empty();
    return result;
}

// Reads only the files that are not loaded yet; to have both read again, call FreeData first. A
// failure on nc.csv returns before servo.csv is tried.
int RereadParameterFile() {
    WriteTraceLine("RereadParameterFile()_START\n");
    if (!g_tables.nc_loaded) {
        if (const int r = ReadNcParameterFile(); r != 0) {
            KVTIF_ERROR_CHECK(r);
            return r;
        }
    } else {
        WriteTraceLine("RereadParameterFile()_ReadNcPara()\n");
    }
    if (!g_tables.servo_loaded) {
        if (const int r = ReadServoParameterFile(); r != 0) {
            KVTIF_ERROR_CHECK(r);
            return r;
        }
    } else {
        WriteTraceLine("RereadParameterFile()_ReadServoPara()\n");
    }
    WriteTraceLine("RereadParameterFile()_END\n");
    return kOk;
}

// Empties both loaded tables, after which servo lookups and limits fail until the next load. The
// fixed address table is untouched, so NC parameters can still be addressed.
int FreeData() {
    WriteTraceLine("FreeData()_START\n");
    g_tables.nc.clear();
    g_tables.nc_loaded = false;
    WriteTraceLine("FreeData()_NcParaData_FREE_SUCCESS\n");
    g_tables.servo.clear();
    g_tables.servo_loaded = false;
    WriteTraceLine("FreeData()_ServoParaData_FREE_SUCCESS\n");
    WriteTraceLine("FreeData()_END\n");
    return kOk;
}

int GetServoParameterCount() { return g_tables.servo_loaded ? static_cast<int>(g_tables.servo.size()) : 0; }
int GetNcParameterCount() { return g_tables.nc_loaded ? static_cast<int>(g_tables.nc.size()) : 0; }

int FindServoParameterNumber(int servo_type, const char* name, int* number) {
    // The servo type picks a column of the file; there are four.
    if (servo_type < 0 || servo_type >= kServoTypes || !number) return kFailed;
    const ServoParameterDefinition* row = servo_row(name);
    // The caller's number is written only after a match. Servo type 2, for example, takes the
    // fourth field of the line, since the name comes first.
    if (!row) return kFailed;
    *number = row->number[servo_type];
    return kOk;
}

// The reverse of FindServoParameterNumber. If several rows share a number in that column, the name
// of the earliest is returned.
int FindServoParameterName(int servo_type, int number, char* name) {
    if (servo_type < 0 || servo_type >= kServoTypes || !name) return kFailed;
    for (const auto& row : g_tables.servo) {
        if (row.number[servo_type] != number) continue;
        // Leaves room for the NUL: a longer name is cut to kParameterNameSize - 1 characters.
        const std::size_t n = std::min(row.name.size(), static_cast<std::size_t>(kParameterNameSize - 1));
        std::memcpy(name, row.name.data(), n);
        name[n] = '\0';
        return kOk;
    }
    return kFailed;
}

int GetServoParameterLimit(const char* name, int* lower, int* upper, int* attribute) {
    const ServoParameterDefinition* row = servo_row(name);
    // Everything is checked before the first assignment, so the outputs change together or not at
    // all.
    if (!row || !lower || !upper || !attribute) return kFailed;
    *lower = row->lower;
    *upper = row->upper;
    *attribute = row->attribute;
    return kOk;
}

// Searches the names of nc.csv, which are separate from those in the fixed address table.
int GetNcParameterLimit(const char* name, int* lower, int* upper, int* attribute) {
    if (!name || !lower || !upper || !attribute) return kFailed;
    for (const auto& row : g_tables.nc) {
        if (!name_is(row.name, name)) continue;
        *lower = row.lower;
        *upper = row.upper;
        *attribute = row.attribute;
        return kOk;
    }
    return kFailed;
}

// Stage and feed are needed because a name such as MAX_SPEED occurs four times in this block. The
// pointer refers to constant data and stays valid across reloads.
const ParameterAddress* FindAccelerationParameter(int stage, int feed, const char* name) {
    if (!name) return nullptr;
    for (std::size_t i = 0; i < kAccelerationRows; ++i) {
        const ParameterAddress& row = kParameterAddressTable[i];
        if (row.stage == stage && row.feed == feed && std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

// Names after the acceleration block are unique, so stage and feed are not compared.
// BEFORE_INTERP_G0_MAX_SPEED has the same address as MAX_SPEED with stage 0 and feed 0.
const ParameterAddress* FindNcParameter(const char* name) {
    if (!name) return nullptr;
    for (std::size_t i = kAccelerationRows; i < std::size(kParameterAddressTable); ++i) {
        if (std::strcmp(kParameterAddressTable[i].name, name) == 0) return &kParameterAddressTable[i];
    }
    return nullptr;
}
