// How a CSV line splits into fields, the default attributes, and parameter
// files cut short or holding cells that are no values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_libs/servo_info/servo_value_text.h"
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

// The file's lines as the format has them: each ended by CR LF.
std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> CommaFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

std::string Scratch(const char* name) {
    return (std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / name).string();
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

constexpr std::size_t kFirstParameterLine = 6;  // after the title, a blank line and four axis lines

// Every prefix of the shipped file (a save cut short, a partial copy) is
// either refused or read whole: exactly the parameter lines it holds to
// their line end, each value as the whole file has it. A cut last value
// never stands in for the file's.
TEST(CsvFile, EveryPrefixOfTheSampleIsRefusedOrReadWhole) {
    std::ifstream in(std::string(VALUEBOARD_TEST_DATA) + "/default_machine.csv", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> lines = CrLfLines(whole);
    ASSERT_GT(lines.size(), kFirstParameterLine + 100);
    const std::string path = Scratch("prefix.csv");
    int readWhole = 0;
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        const std::string prefix = whole.substr(0, length);
        WriteBytes(path, prefix);
        servoinfo::CServoInfoAry axes;
        framework::CServoParamAry params;
        CString why;
        const int read = valueboard::CParamSetDlg::ReadCsvFile(path.c_str(), axes, params, &why);
        const bool atLineEnd = length >= 2 && prefix.ends_with("\r\n");
        const std::size_t complete = CrLfLines(prefix).size();
        if (!atLineEnd || complete <= kFirstParameterLine) {
            EXPECT_EQ(read, 0) << "prefix of " << length << " bytes";
            if (length > 0 && !atLineEnd) {
                EXPECT_FALSE(why.IsEmpty()) << "prefix of " << length << " bytes";
            }
            continue;
        }
        ASSERT_EQ(read, 1) << "prefix of " << length << " bytes: " << why.GetString();
        ++readWhole;
        ASSERT_EQ(params.GetSize(), static_cast<INT_PTR>(complete - kFirstParameterLine)) << length;
        for (INT_PTR p = 0; p < params.GetSize(); ++p) {
            const std::vector<std::string> fields =
                CommaFields(lines[kFirstParameterLine + static_cast<std::size_t>(p)]);
            ASSERT_EQ(static_cast<INT_PTR>(fields.size()), 2 + params[p].GetSize());
            EXPECT_EQ(std::string(params[p].m_strName.GetString()), fields[1]);
            for (INT_PTR a = 0; a < params[p].GetSize(); ++a) {
                EXPECT_EQ(servoinfo::FormatServoValue(params[p][a], params[p].m_nAttribute).GetString(),
                          fields[2 + static_cast<std::size_t>(a)])
                    << "prefix of " << length << " bytes, " << fields[1] << " axis " << a;
            }
        }
    }
    EXPECT_EQ(readWhole, static_cast<int>(lines.size() - kFirstParameterLine));
}

// A cell that is no value of its parameter refuses the file, and the reason
// names its line, parameter, axis and text; blanks around a number are
// no fault.
TEST(CsvFile, ACellThatIsNoValueIsNamed) {
    struct Case {
        const char* pgn1;   // the $1-Y cell of the decimal PGN1
        const char* ssf2;   // the $1-Y cell of the hexadecimal SSF2
        const char* named;  // the reason, empty when the file is read
    };
    const Case cases[] = {
        {"abc", "0000", "8行目 SV003 PGN1  $1-Y軸: \"abc\" は値として読めません｡"},
        {"99999999999", "0000", "8行目 SV003 PGN1  $1-Y軸: \"99999999999\" は値として読めません｡"},
        {"", "0000", "8行目 SV003 PGN1  $1-Y軸: \"\" は値として読めません｡"},
        {"33x", "0000", "8行目 SV003 PGN1  $1-Y軸: \"33x\" は値として読めません｡"},
        {"33", "G0", "9行目 SV033 SSF2  $1-Y軸: \"G0\" は値として読めません｡"},
        {" -33 ", "01a0", ""},
    };
    const std::string path = Scratch("cells.csv");
    for (const Case& c : cases) {
        WriteBytes(path, std::string("Servo Parameter\r\n\r\nNo.,Abbr.,$1-X,$1-Y\r\n,,A,A\r\n,,M,M\r\n,,S,S\r\n"
                                     "SV001,PC1,1,1\r\nSV003,PGN1,33,") +
                             c.pgn1 + "\r\nSV033,SSF2,0000," + c.ssf2 + "\r\n");
        servoinfo::CServoInfoAry axes;
        framework::CServoParamAry params;
        CString why;
        const int read = valueboard::CParamSetDlg::ReadCsvFile(path.c_str(), axes, params, &why);
        EXPECT_EQ(read, c.named[0] == '\0' ? 1 : 0) << c.pgn1 << " " << c.ssf2;
        EXPECT_EQ(CString(why).str(), CString(reinterpret_cast<const char8_t*>(c.named)).str()) << c.pgn1;
        if (read == 1) {
            EXPECT_EQ(params[1][1], -33);
            EXPECT_EQ(params[2][1], 0x1A0);
        }
    }
}

}  // namespace
