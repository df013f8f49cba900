// plugins/valueboard/param_csv.cpp
// The parameter CSV files: their layout, written and read.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/archive.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/servo_info/servo_value_text.h"
#include "plugins/valueboard/csv_file.h"
#include "plugins/valueboard/param_set_dlg.h"
#include "plugins/valueboard/strings.h"

namespace valueboard {

namespace {

using framework::CServoParam;
using framework::CServoParamAry;
using servoinfo::CServoInfo;
using servoinfo::CServoInfoAry;

// Writes servo parameters to a CSV file and reads such a file back. Title, blank line and a header
// with one field per axis come first, then three lines of axis data, then one line per parameter
// with a value for each axis. The header's field count is the measure for the lines after it when
// reading. The attribute of a parameter decides how its values turn into text and back, so both
// directions need it.
constexpr int kLeadingFields = 2;     // number and abbreviation before the axes
constexpr int kParamNumberLength = 5; // "SV" and three digits

// The parameters whose attribute is not 0, for a file read without the
// NC's limits.
struct DefaultAttr {
    const char* name;
    int attribute;
};
constexpr DefaultAttr kDefaultAttributes[] = {
    {"PC1", 2},  {"PC2", 2},  {"SPEC1", 3}, {"PIT", 2},  {"RNG1", 2},    {"RNG2", 2},  {"MTYP", 3},
    {"SSF1", 1}, {"SSF2", 1}, {"SSF3", 1},  {"SSF4", 1}, {"PTYP", 3},    {"FEEDout", 2}, {"SPEC2", 3},
    {"SSF5", 1}, {"SSF6", 1}, {"SSF7", 1},  {"SSF8", 1}, {"SSF9", 1},    {"SSF10", 1}, {"SSF11", 1},
};

CString Joined(const CStringArray& fields) {
    CString line;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        if (i > 0) line += ",";
        line += fields[i];
    }
    return line + "\n";
}

// The member pointer picks which text of the axes goes out, so one function serves three lines.
// The two empty fields stand under the number and abbreviation headings: axes with A and B give
// ,,A,B.
CString AxisLine(const CServoInfoAry& axes, CString CServoInfo::*text) {
    CStringArray fields;
    fields.Add("");
    fields.Add("");
    for (INT_PTR a = 0; a < axes.GetSize(); ++a) fields.Add(axes[a].*text);
    return Joined(fields);
}

// SV013 passes and SV13 does not. The length is checked first, so the digit loop stays inside the
// field.
bool IsParamNumberField(const CString& field) {
    if (field.GetLength() != kParamNumberLength || field.Left(2) != "SV") return false;
    for (int i = 2; i < kParamNumberLength; ++i) {
        if (std::strchr("0123456789", field[i]) == nullptr) return false;
    }
    return true;
}

}  // namespace

// Looks for the exact name; a parameter that is not in the table gets attribute 0.
int CParamSetDlg::DefaultAttribute(const char* name) {
    for (const DefaultAttr& row : kDefaultAttributes) {
        if (std::strcmp(row.name, name) == 0) return row.attribute;
    }
    return 0;
}

int CParamSetDlg::WriteCsvFile(const char* path, const CServoInfoAry& axes, const CServoParamAry& params) {
    CStdioFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText)) return 0;
    try {
        file.WriteString(framework::LoadText(IDS_CSV_TITLE) + "\n");
        file.WriteString("\n");
        CStringArray header;
        header.Add(framework::LoadText(framework::IDS_NUMBER_COLUMN));
        header.Add(framework::LoadText(IDS_CSV_ABBREVIATION));
        for (INT_PTR a = 0; a < axes.GetSize(); ++a) header.Add(axes[a].m_strName);
        file.WriteString(Joined(header));
        file.WriteString(AxisLine(axes, &CServoInfo::m_strAmpType));
        file.WriteString(AxisLine(axes, &CServoInfo::m_strMotorType));
        file.WriteString(AxisLine(axes, &CServoInfo::m_strSearchType));
        for (INT_PTR p = 0; p < params.GetSize(); ++p) {
            const CServoParam& param = params[p];
            CStringArray fields;
            CString number;
            number.Format(framework::LoadText(servoinfo::IDS_PARAM_NUMBER).GetString(), param.m_nNumber);
            fields.Add(number);
            fields.Add(param.m_strName);
            for (INT_PTR a = 0; a < param.GetSize(); ++a) {
                fields.Add(servoinfo::FormatServoValue(param[a], param.m_nAttribute));
            }
            file.WriteString(Joined(fields));
        }
        // Closing belongs inside the try: text still buffered is written here, and a failure at
        // that point must count as a failed save too.
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return 0;
    }
    return 1;
}

// Gives 1 only when the whole file was read and held at least one parameter. After a 0 the arrays
// may hold part of the file, so the caller must not use them. The reason is filled for a cut line
// or a bad cell; a wrong layout leaves it empty.
int CParamSetDlg::ReadCsvFile(const char* path, CServoInfoAry& axes, CServoParamAry& params, CString* why) {
    CCSVFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return 0;
    framework::Kvtif().ParameterReadList();
    axes.RemoveAll();
    params.RemoveAll();
    CString reason;
    int lineNumber = 0;
    // The next line, which must end as every line of the format does: a last
    // line without its line end is a file cut short (its last value may be
    // cut too), and nothing of such a file is taken.
    auto nextLine = [&]() {
        // The plain end of the file also gives false, but with no reason set; that is how the end
        // of readLines tells a complete file from a cut one.
        if (!file.ReadLine()) return false;
        ++lineNumber;
        if (!file.LineEnded()) {
            reason.Format(framework::LoadText(IDS_CSV_CUT).GetString(), lineNumber);
            return false;
        }
        return true;
    };
    auto readLines = [&]() -> int {
        // Title and blank line.
        for (int skip = 0; skip < 2; ++skip) {
            if (!nextLine()) return 0;
        }
        // The header needs more than the two leading fields, that is at least one axis. Five
        // fields mean three axes, and each later line must then have five fields as well.
        if (!nextLine() || file.GetFieldCount() <= kLeadingFields) return 0;
        const int fieldCount = file.GetFieldCount();
        const int axisCount = fieldCount - kLeadingFields;
        axes.SetSize(axisCount);
        for (int a = 0; a < axisCount; ++a) file.GetField(kLeadingFields + a, axes[a].m_strName);
        // The same three texts in the same order as WriteCsvFile puts them out; the two lists must
        // change together.
        for (CString CServoInfo::*text :
             {&CServoInfo::m_strAmpType, &CServoInfo::m_strMotorType, &CServoInfo::m_strSearchType}) {
            if (!nextLine() || file.GetFieldCount() != fieldCount) return 0;
            for (int a = 0; a < axisCount; ++a) file.GetField(kLeadingFields + a, axes[a].*text);
        }
        while (nextLine()) {
            if (file.GetFieldCount() != fieldCount) return 0;
            CString number;
            file.GetField(0, number);
            if (!IsParamNumberField(number)) return 0;
            CServoParam param;
            // The digits after SV are read as decimal, so SV013 becomes 13.
            param.m_nNumber = std::atoi(number.Mid(2));
            file.GetField(1, param.m_strName);
            // The NC is asked for its first system and axis. When it gives no answer, the
            // attribute comes from the table above and the limits stay 0, so a file can be read
            // without the NC.
            if (framework::Kvtif().ServoGetLimit(0, 0, param.m_strName, &param.m_nLimit1, &param.m_nLimit2,
                                                 &param.m_nAttribute) != 0) {
                param.m_nAttribute = DefaultAttribute(param.m_strName);
                param.m_nLimit1 = 0;
                param.m_nLimit2 = 0;
            }
            param.SetSize(axisCount);
            for (int a = 0; a < axisCount; ++a) {
                CString value;
                file.GetField(kLeadingFields + a, value);
                // A cell that is no number of the parameter would reach the
                // NC as 0 or as a cut number: the file is not taken.
                const std::optional<int> read = servoinfo::ReadServoValueText(value, param.m_nAttribute);
                if (!read) {
                    reason.Format(framework::LoadText(IDS_CSV_BAD_CELL).GetString(), lineNumber, number.GetString(),
                                  param.m_strName.GetString(), axes[a].m_strName.GetString(), value.GetString());
                    return 0;
                }
                param[a] = *read;
            }
            params.Add(param);
        }
        // The loop ends on a false from nextLine, which stands for the end of the file or for a
        // cut line; only the first leaves the reason empty.
        return reason.IsEmpty() ? 1 : 0;
    };
    int read = 0;
    try {
        read = readLines();
        // Reached for a refused file too, since readLines returns instead of throwing on a bad
        // layout.
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return 0;
    }
    if (why != nullptr) *why = reason;
    return read == 1 && !params.IsEmpty() ? 1 : 0;
}

}  // namespace valueboard
