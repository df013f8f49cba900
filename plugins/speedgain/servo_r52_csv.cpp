// plugins/speedgain/servo_r52_csv.cpp
#include "plugins/speedgain/servo_r52_csv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <span>

#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace speedgain {

// Reads the motor table from a CSV file and builds from it, by axis, the parameter values a tuning
// starts from. Read turns the file into rows; Build fills m_Elements from the before list and
// looks for the first row that agrees in version, SPEC bits and MTYP bits. WriteStandardParameters
// sends those elements to the drives, so a build has to come first. Values are held by slot
// throughout, and this array, which must keep StandardSlot's order, gives a slot's parameter
// number and name.
const SlotParameter kSlotParameters[kSlotCount] = {
    {17, "SPEC"}, {25, "MTYP"}, {5, "VGN1"}, {33, "SSF2"}, {38, "FHz1"},
    {46, "FHz2"},  {83, "SSF6"}, {87, "FHz4"}, {88, "FHz5"},
};

namespace {

using freqrsps::Utf8;

using framework::Kvtif;
using freqrsps::LogCall;
using freqrsps::LogEnd;

constexpr char kMotorTableName[] = "MOTOR_PARA.csv";
constexpr int kLineRoom = 1024;
constexpr int kVersionRoom = 64;
constexpr int kAxisVersionLength = 8;     // the drive's version text as compared
constexpr int kAxisVersionSkip = 4;       // characters of it before the compared part
constexpr int kTableVersionLength = 12;   // the table's version text as compared
constexpr int kTableVersionSkip = 8;      // characters of it before the compared part
constexpr int kSpecMask = 0xF000;
constexpr int kMotorTypeMask = 0xFF;
// Bits of SSF2 and SSF6 that the standard state clears (the notch depths and switches).
constexpr int kStandardClearedDepthBits = 0xEE;
constexpr int kHexPrefixMinLength = 3;

// One column of the motor table: its name, where its value goes and its range.
struct Column {
    const char* name;
    int slot;  // -1: a text column
    int lowest, highest;
};
constexpr int kTextColumn = -1;
// Both limits are inclusive. Header names are compared exactly with these, and a name that is not
// listed makes the row unusable.
constexpr Column kColumns[] = {
    {"AmpVersion", kTextColumn, 0, 0}, {"MotorName", kTextColumn, 0, 0},
    {"SV005", kSlotVgn1, 1, 9999},     {"SV017", kSlotSpec1, 0, 65535},
    {"SV025", kSlotMtyp, 0, 65535},    {"SV033", kSlotSsf2, 0, 65535},
    {"SV038", kSlotFhz1, 0, 2250},     {"SV046", kSlotFhz2, 0, 2250},
    {"SV083", kSlotSsf6, 0, 65535},    {"SV087", kSlotFhz4, 0, 2250},
    {"SV088", kSlotFhz5, 0, 2250},
};

// A line's fields: split at each comma, every byte that is blank, a control
// character or above 0x7F left out; the text after the last comma counts
// only when something is left of it.
std::vector<std::string> split_fields(const char* line) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == ',') {
            // Pushed even when empty, so that the values after a blank field stay in step with the
            // header names: "A,,180" gives three fields.
            fields.push_back(field);
            field.clear();
        } else if (static_cast<signed char>(*p) > ' ') {
            // As a signed char a byte from 0x80 up is negative, so it fails the comparison just as
            // a blank, CR or LF does. "SIM FEED 1" becomes "SIMFEED1".
            field += *p;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

long read_number(const std::string& text) {
    if (text.size() >= kHexPrefixMinLength && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return std::strtol(text.c_str(), nullptr, 16);
    }
    // Base 10 keeps a leading zero from meaning octal: "010" is 10. Text without digits gives 0,
    // which SV005's lower limit of 1 refuses and the other number columns accept.
    return std::strtol(text.c_str(), nullptr, 10);
}

const Column* find_column(const std::string& name) {
    for (const Column& column : kColumns) {
        if (name == column.name) return &column;
    }
    return nullptr;
}

// Stores one value of a row; false for an unknown column or a value out of range.
bool store_value(CServoR52Csv::CReadBuf& row, const std::string& columnName, const std::string& value) {
    const Column* column = find_column(columnName);
    if (column == nullptr) return false;
    if (column->slot == kTextColumn) {
        (std::strcmp(column->name, "AmpVersion") == 0 ? row.strAmpVersion : row.strMotorName) = value.c_str();
        return true;
    }
    const long number = read_number(value);
    // The range is checked on the long, before the cast to int, so a number too large for the slot
    // is refused and not cut down.
    if (number < column->lowest || number > column->highest) return false;
    row.anValues[column->slot] = static_cast<int>(number);
    return true;
}

// fgets takes at most kLineRoom - 1 characters, so a longer line comes back in pieces that the
// caller handles as separate lines.
bool read_line(std::FILE* file, char (&line)[kLineRoom]) { return std::fgets(line, kLineRoom, file) != nullptr; }

// The value of a parameter number on a serial axis in the before list; false when the list has none.
bool value_of(const framework::CServoParamAry& list, int number, int axis, int& value) {
    for (int j = 0; j < list.GetSize(); ++j) {
        const framework::CServoParam& record = list[j];
        // A record with too few values for the axis is passed over. When no record fits, value is
        // left untouched, so an element's slot keeps its 0.
        if (record.m_nNumber == number && axis < record.GetSize()) {
            value = record[axis];
            return true;
        }
    }
    return false;
}

// The table's version matches the drive's when what follows their prefixes is equal.
bool versions_match(const CString& tableVersion, const CString& axisVersion) {
    CString table = tableVersion;
    table.Trim();
    table = table.Left(kTableVersionLength);
    // "AMP-SV-A1.00" has 12 characters and leaves "1.00" to compare. A text of 8 characters or
    // fewer leaves nothing, and two empty parts count as equal.
    const CString tablePart = table.GetLength() > kTableVersionSkip ? table.Mid(kTableVersionSkip) : CString();
    const CString axisPart = axisVersion.GetLength() > kAxisVersionSkip ? axisVersion.Mid(kAxisVersionSkip) : CString();
    return tablePart == axisPart;
}

}  // namespace

CServoR52Csv::CServoR52Csv()
    : m_strFile(platform::fs::to_system_path(platform::fs::program_dir() / kMotorTableName).c_str()) {}

CServoR52Csv::CServoR52Csv(const char* motorTableFile) : m_strFile(motorTableFile) {}

int CServoR52Csv::Read(std::vector<CReadBuf>& rows) const {
    rows.clear();
    std::FILE* file = platform::fs::open_system_file(m_strFile.GetString(), "r");
    if (file == nullptr) return 0;
    char line[kLineRoom] = {};
    std::vector<std::string> names;
    // The first line is a title and is overwritten by the second, which holds the column names. A
    // file with fewer than two lines gives no rows.
    if (read_line(file, line) && read_line(file, line)) {
        names = split_fields(line);
        while (read_line(file, line)) {
            const std::vector<std::string> values = split_fields(line);
            CReadBuf row;
            // A short row is accepted and its missing columns stay 0; values beyond the last
            // column name are ignored.
            const std::size_t columns = std::min(names.size(), values.size());
            bool complete = true;
            for (std::size_t i = 0; i < columns && complete; ++i) complete = store_value(row, names[i], values[i]);
            // Ends the reading instead of skipping the row, so the rows below a bad one are not
            // used. A blank line ends it too, because it has no motor name.
            if (!complete || row.strMotorName.IsEmpty()) break;
            rows.push_back(row);
        }
    }
    std::fclose(file);
    return static_cast<int>(rows.size());
}

int CServoR52Csv::BuildStandardTable(const CArray<framework::CAdjustInfo>& targets,
                                     const framework::CServoParamAry& before) {
    return Build(targets, before, true);
}

void CServoR52Csv::BuildCurrentTable(const CArray<framework::CAdjustInfo>& targets,
                                     const framework::CServoParamAry& before) {
    Build(targets, before, false);
}

int CServoR52Csv::Build(const CArray<framework::CAdjustInfo>& targets, const framework::CServoParamAry& before,
                        bool standard) {
    // One element per target, selected or not, so that an element's index is also its serial axis
    // number. WriteStandardParameters relies on this.
    m_Elements.assign(static_cast<std::size_t>(targets.GetSize()), CElm());
    std::vector<CReadBuf> rows;
    Read(rows);
    // The standard state takes VGN1 and the identity from the axis; the current state every slot.
    static constexpr int kStandardSlots[] = {kSlotVgn1, kSlotSpec1, kSlotMtyp, kSlotSsf2, kSlotSsf6};
    static constexpr int kCurrentSlots[] = {kSlotVgn1, kSlotSpec1, kSlotMtyp, kSlotSsf2, kSlotFhz1,
                                            kSlotFhz2, kSlotSsf6, kSlotFhz4, kSlotFhz5};
    for (int i = 0; i < targets.GetSize(); ++i) {
        CElm& element = m_Elements[static_cast<std::size_t>(i)];
        if (targets[i].m_nSelected != 1) continue;
        element.nSelected = 1;
        char versionText[kVersionRoom] = {};
        // A result of 1 ends the build at once: the axes after this one are not visited and the
        // clearing of the notches below is not reached.
        if (Kvtif().ServoGetInformation("SV_SW_VER", versionText, i) == 1) return 0;
        CString version = versionText;
        version.Trim();
        version = version.Left(kAxisVersionLength);
        element.strAxisName = targets[i].m_strName;
        const std::span<const int> slots = standard ? std::span<const int>(kStandardSlots)
                                                    : std::span<const int>(kCurrentSlots);
        // Has to run before the row search, which compares the axis's own SPEC and MTYP. The
        // standard state leaves out the FHz slots because they are set to 0 at the end.
        for (int slot : slots) value_of(before, kSlotParameters[slot].number, i, element.anValues[slot]);
        for (const CReadBuf& row : rows) {
            if (!versions_match(row.strAmpVersion, version)) continue;
            // Only the top four of the low 16 bits count: 0x1A2B and 0x1000 both give 0x1000. For
            // MTYP it is the low byte, so 0x20A matches 0x0A.
            if ((row.anValues[kSlotSpec1] & kSpecMask) != (element.anValues[kSlotSpec1] & kSpecMask)) continue;
            if ((row.anValues[kSlotMtyp] & kMotorTypeMask) != (element.anValues[kSlotMtyp] & kMotorTypeMask)) continue;
            element.strAmpVersion = row.strAmpVersion;
            element.strMotorName = row.strMotorName;
            // Without a matching row VGN1 stays at the axis's own value and nFound at 0, which the
            // standard page uses to pick the axes it shows.
            if (standard) element.anValues[kSlotVgn1] = row.anValues[kSlotVgn1];
            element.nFound = 1;
            // The first matching row wins, so the order of the rows in the file matters.
            break;
        }
    }
    if (standard) {
        for (CElm& element : m_Elements) {
            // Clears the bits of 0xEE and keeps the rest: 0x00FF becomes 0x0011 and 0x11EE becomes
            // 0x1100. Elements of unselected axes are 0 already and stay so.
            for (int slot : {kSlotSsf2, kSlotSsf6}) element.anValues[slot] &= ~kStandardClearedDepthBits;
            for (int slot : {kSlotFhz1, kSlotFhz2, kSlotFhz4, kSlotFhz5}) element.anValues[slot] = 0;
        }
    }
    return 1;
}

int CServoR52Csv::WriteStandardParameters() const {
    LogCall(Utf8(u8"標準パラメータを設定します"));
    // SPEC and MTYP are missing because they serve to find the motor and are not changed on the
    // drive.
    static constexpr int kWrittenSlots[] = {kSlotVgn1, kSlotSsf2, kSlotFhz1, kSlotFhz2, kSlotSsf6, kSlotFhz4, kSlotFhz5};
    int result = 0;
    for (std::size_t i = 0; i < m_Elements.size(); ++i) {
        const CElm& element = m_Elements[i];
        if (element.nSelected != 1) continue;
        int system = 0, axis = 0;
        Kvtif().ConvertSerialAxisToSystemAxis(static_cast<int>(i), &system, &axis);
        for (int slot : kWrittenSlots) {
            // The first refused parameter stops the whole run. What was written before it, on this
            // axis or earlier ones, is not taken back here.
            if (Kvtif().ServoSetParameter(system, axis, kSlotParameters[slot].name, element.anValues[slot]) != 0) {
                LogEnd();
                return 0;
            }
        }
        // Reached after an axis's last parameter, so with no selected element the result stays 0.
        result = 1;
    }
    LogEnd();
    return result;
}

// Matches on the SPEC and MTYP bits as Build does but does not compare versions, so it can name a
// motor that Build would pass over. The file is read again on each call.
CString CServoR52Csv::FindMotorName(int typeCode, int id, const char* defaultName) const {
    std::vector<CReadBuf> rows;
    Read(rows);
    for (const CReadBuf& row : rows) {
        if ((row.anValues[kSlotSpec1] & kSpecMask) == (typeCode & kSpecMask) &&
            (row.anValues[kSlotMtyp] & kMotorTypeMask) == (id & kMotorTypeMask)) {
            return row.strMotorName;
        }
    }
    return CString(defaultName);
}

}  // namespace speedgain
