// plugins/valueboard/param_csv.cpp
// The parameter CSV files: their layout, written and read.
#include <cstdlib>
#include <cstring>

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

CString AxisLine(const CServoInfoAry& axes, CString CServoInfo::*text) {
    CStringArray fields;
    fields.Add("");
    fields.Add("");
    for (INT_PTR a = 0; a < axes.GetSize(); ++a) fields.Add(axes[a].*text);
    return Joined(fields);
}

bool IsParamNumberField(const CString& field) {
    if (field.GetLength() != kParamNumberLength || field.Left(2) != "SV") return false;
    for (int i = 2; i < kParamNumberLength; ++i) {
        if (std::strchr("0123456789", field[i]) == nullptr) return false;
    }
    return true;
}

}  // namespace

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
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return 0;
    }
    return 1;
}

int CParamSetDlg::ReadCsvFile(const char* path, CServoInfoAry& axes, CServoParamAry& params) {
    CCSVFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return 0;
    framework::Kvtif().ParameterReadList();
    axes.RemoveAll();
    params.RemoveAll();
    try {
        // Title and blank line.
        for (int skip = 0; skip < 2; ++skip) {
            if (!file.ReadLine()) return 0;
        }
        if (!file.ReadLine() || file.GetFieldCount() <= kLeadingFields) return 0;
        const int fieldCount = file.GetFieldCount();
        const int axisCount = fieldCount - kLeadingFields;
        axes.SetSize(axisCount);
        for (int a = 0; a < axisCount; ++a) file.GetField(kLeadingFields + a, axes[a].m_strName);
        for (CString CServoInfo::*text :
             {&CServoInfo::m_strAmpType, &CServoInfo::m_strMotorType, &CServoInfo::m_strSearchType}) {
            if (!file.ReadLine() || file.GetFieldCount() != fieldCount) return 0;
            for (int a = 0; a < axisCount; ++a) file.GetField(kLeadingFields + a, axes[a].*text);
        }
        while (file.ReadLine()) {
            if (file.GetFieldCount() != fieldCount) return 0;
            CString number;
            file.GetField(0, number);
            if (!IsParamNumberField(number)) return 0;
            CServoParam param;
            param.m_nNumber = std::atoi(number.Mid(2));
            file.GetField(1, param.m_strName);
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
                param[a] = servoinfo::ParseServoValue(value, param.m_nAttribute);
            }
            params.Add(param);
        }
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return 0;
    }
    return params.IsEmpty() ? 0 : 1;
}

}  // namespace valueboard
