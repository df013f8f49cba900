// Matrix text files: the row layout and the column layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "matwrap/matrix.h"

namespace {

// Checks the two text layouts a matrix can be stored in by writing a file, comparing its exact
// bytes and reading it back into an empty matrix. In the row layout a call returns 0 on success
// and an error word on failure; in the column layout it returns 1 on success and 0 on failure, so
// the expected results look reversed between the tests. Expected values are listed row by row, the
// order in which the matrices are flattened for comparison.
std::filesystem::path scratch(const char* name) {
    const char* root = std::getenv("AXIOTUNE_SCRATCH_DIR");
    return std::filesystem::path(root != nullptr ? root : "/tmp") / name;
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and closed
// before a test reads the file.
void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Binary mode keeps the carriage returns, which the byte comparisons need.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<double> values(const CMatrix& m) {
    std::vector<double> v;
    for (int i = 0; i < m.Row(); ++i) {
        for (int j = 0; j < m.Col(); ++j) v.push_back(m[i][j]);
    }
    return v;
}

TEST(MatrixRowFile, WritesFixedFormatLinesAndReadsThemBack) {
    const auto path = scratch("rows.csv");
    CMatrix m("1 -2.5 3; 0.125 1e-300 -6");
    ASSERT_EQ(m.OutputToFile(path.c_str()), 0);
    EXPECT_EQ(read(path),
              "1.000000000000000e+00,-2.500000000000000e+00,3.000000000000000e+00\r\n"
              "1.250000000000000e-01,1.000000000000000e-300,-6.000000000000000e+00\r\n");
    CMatrix back(0, 0);
    EXPECT_EQ(back.InputFromFile(path.c_str()), 0);
    EXPECT_EQ(back.Row(), 2);
    // Exact comparison works because 16 significant digits bring these values back unchanged; an
    // arbitrary double can need 17.
    EXPECT_EQ(values(back), values(m));
}

TEST(MatrixRowFile, ShortLinesAreZeroFilledAndRepeatedCommasSeparateOnce) {
    const auto path = scratch("short.csv");
    write(path, "  1,,2, 3\n4\n\n5,6\r\n");
    CMatrix m(0, 0);
    EXPECT_EQ(m.InputFromFile(path.c_str()), 0);
    EXPECT_EQ(m.Row(), 4);
    EXPECT_EQ(m.Col(), 3);
    // The lines give 1 2 3, then 4 0 0, then a zero row for the blank line, then 5 6 0. The final
    // line end adds no fifth row.
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, 5, 6, 0}));
}

TEST(MatrixRowFile, FailuresLeaveTheDataAndSetTheWord) {
    const auto path = scratch("long.csv");
    // A second line longer than the first is refused, whereas shorter lines are filled with zeros.
    write(path, "1,2\n3,4,5\n");
    CMatrix m("9 8 7");
    EXPECT_EQ(m.InputFromFile(path.c_str()), CMatrix::kErrText);
    EXPECT_EQ(values(m), (std::vector<double>{9, 8, 7}));
    EXPECT_EQ(m.InputFromFile(scratch("missing.csv").c_str()), CMatrix::kErrFile);
    EXPECT_EQ(m.ErrCode(), CMatrix::kErrFile);
    EXPECT_EQ(values(m), (std::vector<double>{9, 8, 7}));

    const auto none = scratch("never.csv");
    CMatrix empty(0, 0);
    // Both bits are set in one word, and the refusal comes before a file is created.
    EXPECT_EQ(empty.OutputToFile(none.c_str()), CMatrix::kErrNoSize | CMatrix::kErrNoData);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(m.OutputToFile(scratch("no/such/folder.csv").c_str()), CMatrix::kErrFile);
}

TEST(MatrixColumnFile, WritesOneLinePerColumnAndRestoresTheShape) {
    const auto path = scratch("cols.csv");
    const CMatrix m("1 2 3; 4 5 6");
    ASSERT_EQ(m.OutputDataToFile(path.c_str()), 1);
    EXPECT_EQ(read(path),
              "1.000000000000000e+00,4.000000000000000e+00\r\n"
              "2.000000000000000e+00,5.000000000000000e+00\r\n"
              "3.000000000000000e+00,6.000000000000000e+00\r\n");
    CMatrix back(0, 0);
    // The caller supplies the shape, here 2 rows and 3 columns.
    EXPECT_EQ(back.InputDataFromFile(path.c_str(), 2, 3), 1);
    EXPECT_EQ(values(back), values(m));

    // Missing lines and values stay 0.
    write(path, "7,8\n9\n");
    EXPECT_EQ(back.InputDataFromFile(path.c_str(), 2, 3), 1);
    // Line one is column 0 (7, 8), line two is column 1 (9, 0) and the absent third line is column
    // 2 (0, 0), which reads 7 9 0 and 8 0 0 by rows.
    EXPECT_EQ(values(back), (std::vector<double>{7, 9, 0, 8, 0, 0}));
    EXPECT_EQ(back.InputDataFromFile(scratch("missing.csv").c_str(), 2, 3), 0);

    const auto emptyPath = scratch("empty.csv");
    // Unlike the row layout, the column layout accepts an empty matrix and writes an empty file.
    EXPECT_EQ(CMatrix(0, 0).OutputDataToFile(emptyPath.c_str()), 1);
    EXPECT_EQ(read(emptyPath), "");
}

}  // namespace
