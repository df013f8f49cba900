// kvtif/parameter_files.cpp
#include "kvtif/parameter_files.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

constexpr std::size_t kMaxField = 99;
constexpr long kMaxServoRows = 65536;

bool read_whole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// A limit: hexadecimal after 0x or 0X (the prefix alone is 0), else decimal.
int limit_value(const std::string& field) {
    if (field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X'))
        return static_cast<int>(std::strtoul(field.c_str() + 2, nullptr, 16));
    return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

int decimal(const std::string& field) { return static_cast<int>(std::strtol(field.c_str(), nullptr, 10)); }

bool line_end(char c) { return c == '\n' || c == '\r'; }

// Line 1 of servo.csv: 1 to 8 digits and nothing else, at most 65536.
long servo_row_count(const std::string& line) {
    std::string digits = line;
    if (!digits.empty() && digits.back() == '\r') digits.pop_back();
    if (digits.empty() || digits.size() > 8) return 0;
    for (const char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    const long n = std::strtol(digits.c_str(), nullptr, 10);
    return n > kMaxServoRows ? 0 : n;
}

ParameterTables g_tables;

}  // namespace

ParameterTables& parameter_tables() { return g_tables; }

}  // namespace kvtif

using namespace kvtif;

int ReadServoParameterFile() {
    g_tables.servo.clear();
    g_tables.servo_loaded = false;
    std::string bytes;
    if (!read_whole(paths().servo_csv, bytes)) return kFailed;
    const std::size_t first_end = bytes.find('\n');
    if (first_end == std::string::npos) return kFailed;
    const long rows = servo_row_count(bytes.substr(0, first_end));
    if (rows == 0) return kOk;

    ServoParameterDefinition row;
    std::string field;
    int position = 1;
    bool too_long = false;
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
    for (std::size_t i = first_end + 1; i < bytes.size() && static_cast<long>(g_tables.servo.size()) < rows; ++i) {
        const char c = bytes[i];
        if (c == '\r') continue;
        if (c == '\n') {
            // The field that ends the line is the attribute, wherever it stands.
            row.attribute = decimal(field);
            field.clear();
            position = 1;
            g_tables.servo.push_back(row);
            continue;
        }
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
    return too_long ? kFailed : kOk;
}

int ReadNcParameterFile() {
    g_tables.nc.clear();
    g_tables.nc_loaded = false;
    std::string bytes;
    if (!read_whole(paths().nc_csv, bytes)) return kFailed;

    int result = kOk;
    std::size_t i = 0;
    // Line 1: the first field is the row count; the rest of the line is skipped.
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    std::string count;
    while (i < bytes.size() && bytes[i] != ',' && !line_end(bytes[i]) && !std::isspace(static_cast<unsigned char>(bytes[i])))
        count.push_back(bytes[i++]);
    if (count.empty()) result = kFailed;
    const long rows = std::strtol(count.c_str(), nullptr, 10);
    while (i < bytes.size() && bytes[i] != '\n') ++i;
    ++i;

    NcParameterDefinition row;
    std::string field;
    int position = 0;      // 0 name, 1 lower, 2 upper, 3 attribute, 4+ ignored
    bool in_field = false;
    bool has_name = false;
    auto end_field = [&]() {
        switch (position) {
        case 0: row.name = field; has_name = !field.empty(); break;
        case 1: row.lower = limit_value(field); break;
        case 2: row.upper = limit_value(field); break;
        case 3: row.attribute = decimal(field); break;
        default: break;
        }
        ++position;
        field.clear();
        in_field = false;
    };
    auto end_row = [&](bool name_only) {
        // A line whose first field the line end closes adds no row.
        if (has_name && !name_only) g_tables.nc.push_back(row);
        row = NcParameterDefinition{};
        position = 0;
        has_name = false;
    };
    for (; i <= bytes.size() && static_cast<long>(g_tables.nc.size()) < rows; ++i) {
        if (i == bytes.size()) {
            // A last row without a line end still counts.
            const bool name_only = position == 0;
            if (in_field) end_field();
            end_row(name_only);
            break;
        }
        const char c = bytes[i];
        if (c == '\r') continue;
        if (c == '\n') {
            const bool name_only = position == 0;
            if (in_field) end_field();
            end_row(name_only);
            continue;
        }
        if (c == ',') {
            end_field();
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Blanks before a field are skipped; a blank after one ends it.
            if (in_field) end_field();
            continue;
        }
        if (field.size() >= kMaxField) {
            result = kFailed;
            break;
        }
        field.push_back(c);
        in_field = true;
    }
    g_tables.nc_loaded = !g_tables.nc.empty();
    return result;
}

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
