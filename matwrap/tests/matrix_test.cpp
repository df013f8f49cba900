// The matrix class: shapes, error word, row proxies, index triples,
// operators against NumPy results, the matrix string and row utilities.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "matwrap/matrix.h"

namespace {

// Exercises the matrix class on small matrices whose results can be checked by hand, and compares
// its operators with results precomputed by NumPy. Matrices are built from and flattened to
// vectors in row order, so an expected list reads row by row. The reference matrices are loaded
// from a text file on first use and then shared, both as operands and as expected results.
// Failures are checked through the error word, which some operations return and results carry
// along, together with whether the old data survived.
CMatrix from_values(int rows, int cols, const std::vector<double>& v) {
    CMatrix m(rows, cols);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) m[i][j] = v[static_cast<std::size_t>(i * cols + j)];
    }
    return m;
}

std::vector<double> values(const CMatrix& m) {
    std::vector<double> v;
    for (int i = 0; i < m.Row(); ++i) {
        for (int j = 0; j < m.Col(); ++j) v.push_back(m[i][j]);
    }
    return v;
}

// name -> matrix, from the file the NumPy script wrote.
const std::map<std::string, CMatrix>& reference() {
    // The table is filled once, on the first call, and lives until the program ends, so references
    // to its matrices stay valid between tests.
    static const std::map<std::string, CMatrix> table = [] {
        std::map<std::string, CMatrix> t;
        std::ifstream in(MATWRAP_ORACLE_DIR "/matrix_reference.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream s(line);
            std::string name;
            int rows = 0, cols = 0;
            s >> name >> rows >> cols;
            // Each line holds a name, the two sizes and then the values row by row. Values absent
            // from the line stay 0.
            std::vector<double> v(static_cast<std::size_t>(rows * cols));
            for (double& x : v) s >> x;
            // If a name occurs twice, the first entry is kept.
            t.emplace(name, from_values(rows, cols, v));
        }
        return t;
    }();
    return table;
}

// An unknown name records a test failure but still returns an empty matrix, so the caller can go
// on. That matrix is static because a reference to it leaves the function.
const CMatrix& ref(const std::string& name) {
    const auto it = reference().find(name);
    EXPECT_NE(it, reference().end()) << name;
    static const CMatrix none(0, 0);
    return it != reference().end() ? it->second : none;
}

void expect_matrix_near(const CMatrix& actual, const CMatrix& expected, const std::string& what) {
    // These assertions leave only this helper, so the other cases of the caller still run. The
    // sizes must be compared first, because an index outside the matrix yields the fallback
    // element instead of stopping.
    ASSERT_EQ(actual.ErrCode(), 0) << what;
    ASSERT_EQ(actual.Row(), expected.Row()) << what;
    ASSERT_EQ(actual.Col(), expected.Col()) << what;
    for (int i = 0; i < expected.Row(); ++i) {
        for (int j = 0; j < expected.Col(); ++j) {
            EXPECT_NEAR(actual[i][j], expected[i][j], 1e-12) << what << " at " << i << "," << j;
        }
    }
}

TEST(MatrixOperators, MatchNumPy) {
    const CMatrix& a = ref("A");
    const CMatrix& a2 = ref("A2");
    const CMatrix& c = ref("C");
    // The compound product changes its left operand, and the shared reference must stay as loaded,
    // so it works on a copy.
    CMatrix cd(c);
    cd *= ref("D");
    const std::vector<std::pair<std::string, CMatrix>> cases = {
        {"A*B", a * ref("B")},
        {"C*D", cd},
        {"~A", ~a},
        {"A+A2", a + a2},
        {"A-A2", a - a2},
        {"A*2.5", a * 2.5},
        {"A/-4", a / -4.0},
        {"-A", -a},
        {"A&A2", a & a2},
        {"A|A2", a | a2},
        {"abs(A)", a.Abs()},
        {"diff(A)", a.Diff()},
        {"diff(R)", ref("R").Diff()},
        {"A(2:-1:0,1:2:3)", a(2, -1, 0, 1, 2, 3)},
        {"A(0:-2,0:-1)", a(0, -2, 0, -1)},
        {"A.row1", a.RowVector(1)},
        {"A.col2", a.ColVector(2)},
    };
    for (const auto& [name, actual] : cases) expect_matrix_near(actual, ref(name), name);
}

TEST(MatrixShape, DefaultIsTwoByTwentyFiveThousandZerosAndZeroSizeIsEmpty) {
    const CMatrix m;
    EXPECT_EQ(m.Row(), 2);
    EXPECT_EQ(m.Col(), 25000);
    EXPECT_EQ(m.IsValid(), 1);
    EXPECT_EQ(m.Max(), 0.0);
    EXPECT_EQ(m.Min(), 0.0);
    const CMatrix e(0, 0);
    EXPECT_EQ(e.IsValid(), 0);
    EXPECT_EQ(e.ValPtr(), nullptr);
}

TEST(MatrixShape, CopyAndMoveKeepValuesAndErrorWord) {
    CMatrix a = from_values(2, 2, {1, 2, 3, 4});
    a /= 1e-17;  // records 0x002, keeps the data
    const CMatrix copy(a);
    EXPECT_EQ(values(copy), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(copy.ErrCode(), CMatrix::kErrDivide);
    CMatrix moved(std::move(a));
    EXPECT_EQ(values(moved), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(moved.ErrCode(), CMatrix::kErrDivide);
    EXPECT_EQ(a.Row(), 0);  // NOLINT: the moved-from matrix is empty
    CMatrix target(3, 3);
    // Assignment takes over the source's shape as well: the 3 by 3 target becomes 2 by 2.
    target = std::move(moved);
    EXPECT_EQ(target.Row(), 2);
    EXPECT_EQ(values(target), (std::vector<double>{1, 2, 3, 4}));
    // A copy of an empty matrix carries its "no size, no data" bits.
    CMatrix poisoned(2, 2);
    const CMatrix empty(0, 0);
    poisoned = empty;
    EXPECT_EQ(poisoned.ErrCode(), CMatrix::kErrNoSize | CMatrix::kErrNoData);
    EXPECT_EQ(poisoned.Row(), 0);
}

TEST(MatrixShape, AddResizesKeepingTheTopLeftBlock) {
    CMatrix m = from_values(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(m.Add(3, 1), 1);
    // Going from 2 by 2 to 3 by 1 drops the second column (2 and 4) and fills the new third row
    // with 0.
    EXPECT_EQ(values(m), (std::vector<double>{1, 3, 0}));
    // A size of 0 is refused with result 0, and the matrix keeps its 3 rows.
    EXPECT_EQ(m.Add(0, 4), 0);
    EXPECT_EQ(m.Row(), 3);
}

TEST(MatrixAccess, OutOfRangeElementsReachOnlyTheFallback) {
    CMatrix m = from_values(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // These reads have to precede the write below, which replaces the fallback's initial -1.
    EXPECT_EQ(m[5][7], -1.0);
    EXPECT_EQ(m[1][-1], -1.0);
    m[5][7] = 42.0;
    EXPECT_EQ(m[1][-1], 42.0);  // the one fallback element
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const CMatrix& c = m;
    // Read access through a const reference reaches the same fallback element, while the row
    // pointer for a bad row is null.
    EXPECT_EQ(c[3][0], 42.0);
    EXPECT_EQ(c.ValPtr(3), nullptr);
}

// Each index triple is start, step, end, with the end included. A negative end counts from the
// back: -1 is the last index, so -2 in four rows means index 2 and {0, 1, -2} selects rows 0, 1
// and 2.
struct TripleCase {
    int rows[3];
    int cols[3];
    int err;
    std::vector<double> expected;
};

class MatrixTriples : public ::testing::TestWithParam<TripleCase> {};

TEST_P(MatrixTriples, SelectRowsAndColumnsOrRecordABadIndex) {
    const auto& c = GetParam();
    // Each value is ten times its row plus its column, so an expected 32 shows that row 3, column
    // 2 was picked.
    const CMatrix m = from_values(4, 3, {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32});
    const CMatrix s = m(c.rows, c.cols);
    EXPECT_EQ(s.ErrCode(), c.err);
    EXPECT_EQ(values(s), c.expected);
}

// The refused triples are, in order, an end past the last row, a step of 0, a step leading away
// from the end, and a negative step with start equal to end. With a positive step, equal start and
// end are accepted and select one index, as {0, 1, 0} does for the columns.
INSTANTIATE_TEST_SUITE_P(
    Triples, MatrixTriples,
    ::testing::Values(TripleCase{{0, 1, -2}, {0, 1, -1}, 0, {0, 1, 2, 10, 11, 12, 20, 21, 22}},
                      TripleCase{{2, -1, 0}, {0, 1, 0}, 0, {20, 10, 0}},
                      TripleCase{{3, -2, 0}, {2, -2, 0}, 0, {32, 30, 12, 10}},
                      TripleCase{{0, 1, 4}, {0, 1, 2}, CMatrix::kErrIndex, {}},
                      TripleCase{{0, 0, 2}, {0, 1, 2}, CMatrix::kErrIndex, {}},
                      TripleCase{{2, 1, 0}, {0, 1, 2}, CMatrix::kErrIndex, {}},
                      TripleCase{{1, -1, 1}, {0, 1, 2}, CMatrix::kErrIndex, {}}));

TEST(MatrixErrors, BadOperandsSetBitsAndEmptyResults) {
    CMatrix m = from_values(1, 2, {3, 4});
    EXPECT_EQ(m /= 1e-17, CMatrix::kErrDivide);
    EXPECT_EQ(values(m), (std::vector<double>{3, 4}));
    CMatrix d = from_values(1, 2, {3, 4});
    // The smallest accepted divisor lies between 1e-17, refused above, and 1e-15. Neighbouring
    // doubles near 3e15 are 0.5 apart, hence the tolerance of 1.
    EXPECT_EQ(d /= 1e-15, 0);
    EXPECT_NEAR(d[0][0], 3e15, 1.0);

    CMatrix a(2, 3);
    // A shape mismatch empties the left operand, whereas a refused division keeps its data.
    EXPECT_EQ(a += CMatrix(3, 2), CMatrix::kErrShape);
    EXPECT_EQ(a.Row(), 0);
    EXPECT_EQ(a.ValPtr(), nullptr);
    // The error flows on: every later result carries it.
    const CMatrix chained = (a + CMatrix(2, 3)) * 2.0;
    // Only the shape bit is tested, so further bits in the word do not matter.
    EXPECT_NE(chained.ErrCode() & CMatrix::kErrShape, 0);
    EXPECT_EQ(chained.IsValid(), 0);

    EXPECT_EQ((CMatrix(2, 3) * CMatrix(2, 3)).ErrCode(), CMatrix::kErrShape);
    // With equal column counts, & refuses differing row counts; the next line shows | refusing
    // differing column counts when the rows agree.
    EXPECT_EQ((CMatrix(2, 3) & CMatrix(3, 3)).ErrCode(), CMatrix::kErrShape);
    EXPECT_EQ((CMatrix(2, 3) | CMatrix(2, 2)).ErrCode(), CMatrix::kErrShape);
    CMatrix square(2, 3);
    // A 2 by 3 times 3 by 3 product is defined in mathematics, yet the in-place form refuses these
    // shapes.
    EXPECT_EQ(square *= CMatrix(3, 3), CMatrix::kErrShape);
    // One column has no neighbour to subtract, so the result is empty with the shape bit set.
    const CMatrix single = CMatrix(1, 1).Diff();
    EXPECT_EQ(single.ErrCode(), CMatrix::kErrShape);
    EXPECT_EQ(single.Row(), 0);
}

struct TextCase {
    const char* text;
    int rows;
    int cols;
    std::vector<double> expected;
};

class MatrixText : public ::testing::TestWithParam<TextCase> {};

TEST_P(MatrixText, ParsesNumbersAndSemicolonRows) {
    const auto& c = GetParam();
    const CMatrix m(c.text);
    EXPECT_EQ(m.ErrCode(), 0);
    EXPECT_EQ(m.Row(), c.rows);
    EXPECT_EQ(m.Col(), c.cols);
    EXPECT_EQ(values(m), c.expected);
}

// The second text covers a leading blank, a tab, an exponent, a number without a leading digit and
// a closing semicolon, which adds no row.
INSTANTIATE_TEST_SUITE_P(Texts, MatrixText,
                         ::testing::Values(TextCase{"1 2 3; 4 5 6", 2, 3, {1, 2, 3, 4, 5, 6}},
                                           TextCase{" -1.5e2\t.25 ;3 4;", 2, 2, {-150, 0.25, 3, 4}},
                                           TextCase{"7", 1, 1, {7}}));

TEST(MatrixText, RefusesRaggedTextsAndShapeChanges) {
    const CMatrix ragged("1 2; 3");
    EXPECT_EQ(ragged.ErrCode(), CMatrix::kErrText);
    EXPECT_EQ(CMatrix("1 x 2").ErrCode(), CMatrix::kErrText);
    // An empty row between two semicolons is an error, although a single closing semicolon is
    // accepted.
    EXPECT_EQ(CMatrix("1 2;; 3 4").ErrCode(), CMatrix::kErrText);

    CMatrix m = from_values(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Assigning text never reshapes here: 2 by 2 text for a 3 by 3 matrix is refused and the old
    // values stay. Constructing from text takes the shape from the text instead.
    EXPECT_EQ(m = "1 2; 3 4", CMatrix::kErrTextShape);
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    CMatrix n(2, 2);
    EXPECT_EQ(n = "1 2; 3", CMatrix::kErrText);
    CMatrix k(2, 2);
    EXPECT_EQ(k = "1 2; 3 4", 0);
    EXPECT_EQ(values(k), (std::vector<double>{1, 2, 3, 4}));
}

TEST(MatrixRows, UtilitiesActOnOneRowAndIgnoreABadIndex) {
    CMatrix m = from_values(2, 3, {1, -2, 3, 10, 20, 30});
    // The type of the second argument selects the overload: a double adds to the row, while two
    // integers would resize the matrix.
    m.Add(0, 1.0);
    // The last argument 1 also flips the sign, so 10 becomes -20.
    m.Mul(1, 2.0, 1);
    EXPECT_EQ(values(m), (std::vector<double>{2, -1, 4, -20, -40, -60}));
    // The matrix has rows 0 and 1 only, so this call and the next two change nothing.
    m.Div(2, 0.0);
    m.Add(-1, 5.0);
    m.Mul(7, 2.0, 0);
    EXPECT_EQ(values(m), (std::vector<double>{2, -1, 4, -20, -40, -60}));
    m.ConvStallPercentToAmpere(0, 50.0);
    // Percentages of 50 give value times 50 / 100: 2 becomes 1, -1 becomes -0.5 and 4 becomes 2.
    EXPECT_EQ(values(m.RowVector(0)), (std::vector<double>{1, -0.5, 2}));

    EXPECT_EQ(m.GetMax(1), -20.0);
    EXPECT_EQ(m.GetMin(1), -60.0);
    EXPECT_EQ(m.GetFabsMax(1), 60.0);
    // A bad row index gives 0, which a caller cannot tell from a real maximum of 0.
    EXPECT_EQ(m.GetMax(2), 0.0);
    EXPECT_EQ(m.GetFabsMax(-1), 0.0);
    EXPECT_EQ(CMatrix(0, 0).GetMin(0), 0.0);
    EXPECT_EQ(m.Max(), 2.0);
    EXPECT_EQ(m.Min(), -60.0);
}

TEST(MatrixRows, DroopReturnFoldsWholePeriods) {
    CMatrix m = from_values(1, 5, {25, -25, 9.5, -9.5, 0.0025});
    // With a period of 10, folding keeps the remainder and its sign: 25 becomes 5 and -25 becomes
    // -5, while 9.5 is within one period and stays.
    m.DroopReturn(0, 1, 10.0, 1.0, 0);
    const std::vector<double> v = values(m);
    EXPECT_DOUBLE_EQ(v[0], 5);
    EXPECT_DOUBLE_EQ(v[1], -5);
    EXPECT_DOUBLE_EQ(v[2], 9.5);
    EXPECT_DOUBLE_EQ(v[3], -9.5);
    CMatrix metres = from_values(1, 2, {0.0025, -0.001});
    // No folding here, only the factor and the sign change: 0.0025 times 1000000, negated, is
    // -2500.
    metres.DroopReturn(0, 0, 0.0, 1000000.0, 1);
    EXPECT_DOUBLE_EQ(metres[0][0], -2500.0);
    EXPECT_DOUBLE_EQ(metres[0][1], 1000.0);
    CMatrix zeroPeriod = from_values(1, 1, {3});
    // A period of 0 leaves the value unfolded, even with the second argument 1.
    zeroPeriod.DroopReturn(0, 1, 0.0, 1.0, 0);
    EXPECT_EQ(zeroPeriod[0][0], 3.0);
}

}  // namespace
