// How a CSV line splits into fields, and the default attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/valueboard/csv_file.h"
#include "plugins/valueboard/param_set_dlg.h"

namespace {

using valueboard::CCSVFile;

std::vector<std::string> Split(const char* line) {
    CStringArray fields;
    CCSVFile::SplitLine(line, fields);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) out.emplace_back(fields[i].GetString());
    return out;
}

TEST(CsvLine, SplitsFieldsQuotesAndDoubleByteText) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {}},
        {"a,b,", {"a", "b", ""}},
        {"SV003,PGN1,33,0021", {"SV003", "PGN1", "33", "0021"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\",x", {"", "x"}},
        // A trail byte that is a comma or a quote does not end the field.
        {"\x83\x2C" "a,b", {"\x83\x2C" "a", "b"}},
        {"\x83\x22,b", {"\x83\x22", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.fields) << c.line;
}

TEST(CsvLine, DefaultAttributesOfParametersWithoutLimits) {
    EXPECT_EQ(valueboard::CParamSetDlg::DefaultAttribute("SSF2"), 1);
    EXPECT_EQ(valueboard::CParamSetDlg::DefaultAttribute("MTYP"), 3);
    EXPECT_EQ(valueboard::CParamSetDlg::DefaultAttribute("PC1"), 2);
    EXPECT_EQ(valueboard::CParamSetDlg::DefaultAttribute("ssf2"), 0);  // case counts
    EXPECT_EQ(valueboard::CParamSetDlg::DefaultAttribute("PGN1"), 0);
}

}  // namespace
