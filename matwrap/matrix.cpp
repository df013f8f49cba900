// matwrap/matrix.cpp
#include "matwrap/matrix.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/number_text.h"

namespace matwrap::detail {
namespace {

// Implements a matrix of doubles held row by row in one heap block, together with an error word
// that travels with the values. Sizing goes through New, ReNew or Add, which share allocate_rows;
// copies go through MatCopy and moves through TakeFrom. Operators check their operands with
// MatErrChk and merge error bits with MatErrConfig, which may also drop the data, so a failure
// shows in the word or as a null ValPtr. Much of the code walks the values as one flat run from
// m_ppdVal[0], so the rows must stay contiguous.
constexpr int kDefaultRows = 2;
constexpr int kDefaultCols = 25000;
// Divisors of smaller magnitude are refused by operator/=: 1e-17 is refused, 1e-16 itself is
// accepted.
constexpr double kSmallestDivisor = 1e-16;

// The row table followed by the zeroed values, in one allocation; null when
// the size cannot be had. Large blocks come from the allocator as fresh
// zero pages, so a default matrix costs little until it is written.
double** allocate_rows(int rows, int cols) {
    const auto r = static_cast<std::size_t>(rows);
    const auto c = static_cast<std::size_t>(cols);
    // Dividing instead of multiplying keeps the test itself from overflowing. rows must not be 0
    // here; New and Add let only positive sizes through.
    if (c + 1 > (SIZE_MAX / sizeof(double)) / r) return nullptr;
    void* block = std::calloc(r * (c + 1), sizeof(double));
    if (block == nullptr) return nullptr;
    static_assert(sizeof(double*) <= sizeof(double));
    auto** table = static_cast<double**>(block);
    double* values = static_cast<double*>(block) + r;
    // For 2 x 3 the block has 2 * (3 + 1) = 8 slots: the table takes slots 0 and 1, row 0 starts
    // at slot 2 and row 1 at slot 5. One free of the table therefore releases the values too.
    for (std::size_t i = 0; i < r; ++i) table[i] = values + i * c;
    return table;
}

// Element count of an index triple {start, step, end} whose ends are already
// absolute, or 0 when the step does not lead from start to end.
int triple_count(int start, int step, int end) {
    const std::int64_t s = start, d = step, e = end;
    // The division rounds down, so an end that the step does not hit is left out: 5, -2, 0 gives
    // (5 + 2) / 2 = 3 elements (5, 3, 1). Equal ends count as 1, but only with a positive step.
    // The 64-bit types keep the sums from overflowing.
    if (e < s) return d < 0 ? static_cast<int>((s - e - d) / -d) : 0;
    return d > 0 ? static_cast<int>((e - s + d) / d) : 0;
}

// Joined matrices add two int counts in 64 bits; this test comes before the cast back to int.
bool fits_int(long long n) { return n >= 0 && n <= INT32_MAX; }

}  // namespace
}  // namespace matwrap::detail

using namespace matwrap::detail;

CMatrix::CMatrix() {
    // The members must be set before New runs, because New releases whatever m_ppdVal points to.
    InitializeMembers();
    New(kDefaultRows, kDefaultCols);
}

// A size of 0 or less allocates nothing and is no error, which makes (0, 0) the cheap start for
// results filled later. A block that cannot be had leaves the error word at 0, so callers test
// ValPtr(0).
CMatrix::CMatrix(int rows, int cols) {
    InitializeMembers();
    New(rows, cols);
}

CMatrix::CMatrix(const CMatrix& other) {
    InitializeMembers();
    MatCopy(*this, other);
    // MatCopy has already stored the word; this call makes its bits take effect, including
    // dropping the data where a bit demands it.
    MatErrConfig(other.m_nErr);
}

CMatrix::CMatrix(CMatrix&& other) noexcept {
    // TakeFrom frees the current block first, so the pointer has to be null by then.
    InitializeMembers();
    TakeFrom(other);
}

CMatrix::CMatrix(const char* text) {
    InitializeMembers();
    SetValue(text, 1);
}

CMatrix::~CMatrix() { DataFree(); }

// Forgets the block without freeing it. That is right for a new object or after the block was
// released or handed over; elsewhere it would leak, so DataFree releases first.
int CMatrix::InitializeMembers() {
    m_dDummy = -1.0;
    m_ppdVal = nullptr;
    m_nRow = 0;
    m_nCol = 0;
    m_nErr = 0;
    return 0;
}

// The counts stay as they are, so the caller must set them or reset the members afterwards.
void CMatrix::ReleaseData() {
    std::free(m_ppdVal);
    m_ppdVal = nullptr;
}

// Moves the other's whole state here (data, counts, error word) and leaves
// it empty.
void CMatrix::TakeFrom(CMatrix& other) {
    // Taking from itself would free the very block to be moved, which is why the move assignment
    // tests for it. Resetting the other at the end leaves a single owner.
    ReleaseData();
    m_ppdVal = other.m_ppdVal;
    m_nRow = other.m_nRow;
    m_nCol = other.m_nCol;
    m_nErr = other.m_nErr;
    other.InitializeMembers();
}

// Returns 0 only when the block cannot be had; the counts are stored even then, so MatErrChk
// reports missing data but not a missing size.
int CMatrix::New(int rows, int cols) {
    int result = 1;
    if (rows > 0 && cols > 0) {
        double** table = allocate_rows(rows, cols);
        ReleaseData();
        m_ppdVal = table;
        if (table == nullptr) result = 0;
    }
    m_nRow = rows;
    m_nCol = cols;
    return result;
}

int CMatrix::ReNew(int rows, int cols) {
    // The old block goes first, so old and new are not held at the same time; the old values are
    // lost even if the new size cannot be had.
    if (m_ppdVal != nullptr) DataFree();
    return New(rows, cols);
}

// Resizes and keeps the common top left part; new cells are 0. Going from 2 x 3 to 3 x 2 keeps two
// columns of both rows and adds a zero row.
int CMatrix::Add(int rows, int cols) {
    if (rows <= 0 || cols <= 0) return 0;
    // The new block is made before the old one is released, so a refused or failed resize leaves
    // the matrix as it was.
    double** table = allocate_rows(rows, cols);
    if (table == nullptr) return 0;
    if (m_ppdVal != nullptr) {
        const int keepRows = std::min(rows, m_nRow);
        const int keepCols = std::min(cols, m_nCol);
        for (int i = 0; i < keepRows; ++i) {
            // Rows are copied one by one because the old and new widths may differ.
            std::memcpy(table[i], m_ppdVal[i], static_cast<std::size_t>(keepCols) * sizeof(double));
        }
    }
    ReleaseData();
    m_ppdVal = table;
    m_nRow = rows;
    m_nCol = cols;
    return 1;
}

void CMatrix::DataFree() {
    ReleaseData();
    InitializeMembers();
}

// Judges the present state alone; the stored error word is not consulted.
int CMatrix::MatErrChk() const {
    int bits = 0;
    if (m_ppdVal == nullptr) bits |= kErrNoData;
    if (m_nRow <= 0 || m_nCol <= 0) bits |= kErrNoSize;
    return bits;
}

int CMatrix::MatErrConfig(int bits) {
    // Bits are only added here. They go away when the members are reset, or when a copy or move
    // replaces the word.
    m_nErr |= bits;
    if ((m_nErr & kErrEmptying) != 0) {
        // DataFree clears the word as well, so it is saved and put back; otherwise the emptied
        // matrix would not tell why it is empty. A call with 0 adds nothing but still acts on bits
        // already set.
        const int word = m_nErr;
        DataFree();
        m_nErr = word;
    }
    return m_nErr;
}

// Takes absolute indices; negative ones must have been converted by the caller.
int CMatrix::ValidIndex(int row, int col) const {
    return (row >= 0 && row < m_nRow && col >= 0 && col < m_nCol) ? 1 : 0;
}

// The triples here are {start, step, count}, not the {start, step, end} of operator(). The result
// is 0 whether values were copied or the request was refused, so the caller has to size the target
// beforehand.
int CMatrix::MatValCopy(const CMatrix& source, const int rows[3], const int cols[3], int firstRow,
                        int firstCol) {
    const int nr = rows[2], nc = cols[2];
    if (nr <= 0 || nc <= 0 || m_ppdVal == nullptr || source.m_ppdVal == nullptr) return 0;
    const auto last = [](int start, int step, int count) {
        return static_cast<std::int64_t>(start) + static_cast<std::int64_t>(step) * (count - 1);
    };
    // With a constant step the indices in between lie between the first and the last, so testing
    // those two covers the whole range, for negative steps too.
    const std::int64_t lastRow = last(rows[0], rows[1], nr), lastCol = last(cols[0], cols[1], nc);
    const bool sourceOk = source.ValidIndex(rows[0], cols[0]) && lastRow >= 0 &&
                          lastRow < source.m_nRow && lastCol >= 0 && lastCol < source.m_nCol;
    const bool targetOk = ValidIndex(firstRow, firstCol) &&
                          ValidIndex(firstRow + nr - 1, firstCol + nc - 1);
    if (!sourceOk || !targetOk) return 0;
    for (int i = 0; i < nr; ++i) {
        const double* from = source.m_ppdVal[rows[0] + i * rows[1]];
        double* to = m_ppdVal[firstRow + i] + firstCol;
        for (int k = 0; k < nc; ++k) to[k] = from[cols[0] + k * cols[1]];
    }
    return 0;
}

// Works on its two arguments and not on this object. They must be different matrices, because
// ReNew frees the target before the source is read.
int CMatrix::MatCopy(CMatrix& target, const CMatrix& source) const {
    const int check = source.MatErrChk();
    int extra = 0;
    if (check == 0) {
        if (target.ReNew(source.m_nRow, source.m_nCol) != 0 && target.m_ppdVal != nullptr) {
            // One copy serves for the whole matrix because the rows are contiguous. The factors
            // are widened first: 50000 x 50000 elements would not fit an int.
            std::memcpy(target.m_ppdVal[0], source.m_ppdVal[0],
                        static_cast<std::size_t>(source.m_nRow) * static_cast<std::size_t>(source.m_nCol) *
                            sizeof(double));
        } else {
            extra = kErrAlloc;
        }
    }
    // The target's former errors are overwritten, not merged. A source that fails its check passes
    // on only its bits, and the callers' MatErrConfig then decides about the target's data.
    target.m_nErr = check | source.m_nErr | extra;
    if (extra != 0) target.MatErrConfig(0);
    return 0;
}

// Writes a * b into this matrix, which must already be large enough and must be neither a nor b,
// since its rows are zeroed while the operands are still being read.
int CMatrix::MatMult(const CMatrix& a, const CMatrix& b) {
    if (m_ppdVal == nullptr || m_nRow < a.m_nRow || m_nCol < b.m_nCol || a.m_nCol > b.m_nRow) return 0;
    for (int i = 0; i < a.m_nRow; ++i) {
        double* out = m_ppdVal[i];
        for (int j = 0; j < b.m_nCol; ++j) out[j] = 0.0;
        // Taking k outside j runs along rows of b instead of down its columns. For rows (1 2), (3
        // 4) times the column (5, 6), row 0 collects 5 + 12 = 17 and row 1 collects 15 + 24 = 39.
        for (int k = 0; k < a.m_nCol; ++k) {
            const double aik = a.m_ppdVal[i][k];
            const double* bk = b.m_ppdVal[k];
            for (int j = 0; j < b.m_nCol; ++j) out[j] += aik * bk[j];
        }
    }
    return 0;
}

// Null stands for missing data as well as for a row out of range, so one test covers both.
// Negative rows do not count from the end here, unlike in operator().
double* CMatrix::ValPtr(int row) const {
    if (MatErrChk() != 0 || row < 0 || row >= m_nRow) return nullptr;
    return m_ppdVal[row];
}

int CMatrix::IsValid() const { return (MatErrChk() == 0 && m_nErr == 0) ? 1 : 0; }

// A bad row gives a row vector with a null pointer and length 0. Otherwise it points into this
// block, so it must not be used after the matrix is resized, moved or destroyed.
CMatRowVector CMatrix::operator[](int row) {
    return CMatRowVector(ValPtr(row), &m_dDummy, ValPtr(row) != nullptr ? m_nCol : 0);
}

CMatRowVectorConst CMatrix::operator[](int row) const {
    return CMatRowVectorConst(ValPtr(row), &m_dDummy, ValPtr(row) != nullptr ? m_nCol : 0);
}

int CMatrix::operator=(const CMatrix& other) {
    // Assigning to itself would let MatCopy free the values it is about to read.
    if (this != &other) {
        MatCopy(*this, other);
        MatErrConfig(other.m_nErr);
    }
    return m_nErr;
}

int CMatrix::operator=(CMatrix&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return m_nErr;
}

// The text must match the present shape; unlike the constructor from text, this does not resize.
int CMatrix::operator=(const char* text) { return SetValue(text, 0); }

// --- sub-matrices and shapes ----------------------------------------------

CMatrix CMatrix::operator()(const int rows[3], const int cols[3]) const {
    // Starts at 0 x 0 because the default constructor would allocate its full default size for
    // nothing.
    CMatrix result(0, 0);
    const int check = MatErrChk();
    if (check != 0) {
        result.MatErrConfig(check | m_nErr);
        return result;
    }
    int r[3] = {rows[0], rows[1], rows[2]};
    int c[3] = {cols[0], cols[1], cols[2]};
    // Negative starts and ends count from the end, while a negative step only sets the direction.
    // With 5 rows, {0, 1, -1} means 0 to 4 and {-1, -1, 0} takes the rows from 4 down to 0. An
    // index still negative after the shift is refused below.
    if (r[0] < 0) r[0] += m_nRow;
    if (r[2] < 0) r[2] += m_nRow;
    if (c[0] < 0) c[0] += m_nCol;
    if (c[2] < 0) c[2] += m_nCol;
    int bits = 0;
    if (ValidIndex(r[0], c[0]) == 0 || ValidIndex(r[2], c[2]) == 0) {
        bits = kErrIndex;
    } else {
        const int nr = triple_count(r[0], r[1], r[2]);
        const int nc = triple_count(c[0], c[1], c[2]);
        if (nr <= 0 || nc <= 0) {
            bits = kErrIndex;
        } else if (result.New(nr, nc) == 0) {
            bits = kErrAlloc;
        } else {
            // The third element changes its meaning from end to count, as MatValCopy expects.
            const int rowCopy[3] = {r[0], r[1], nr};
            const int colCopy[3] = {c[0], c[1], nc};
            result.MatValCopy(*this, rowCopy, colCopy, 0, 0);
        }
    }
    result.MatErrConfig(bits | m_nErr);
    return result;
}

// The step is fixed at 1, so an end before its start is an index error rather than a reversed
// range.
CMatrix CMatrix::operator()(int r0, int r1, int c0, int c1) const {
    const int rows[3] = {r0, 1, r1};
    const int cols[3] = {c0, 1, c1};
    return (*this)(rows, cols);
}

CMatrix CMatrix::operator()(int r0, int rs, int r1, int c0, int cs, int c1) const {
    const int rows[3] = {r0, rs, r1};
    const int cols[3] = {c0, cs, c1};
    return (*this)(rows, cols);
}

CMatrix CMatrix::operator~() const {
    CMatrix result(0, 0);
    const int check = MatErrChk();
    if (check != 0) {
        result.MatErrConfig(check | m_nErr);
        return result;
    }
    if (result.New(m_nCol, m_nRow) == 0) {
        result.MatErrConfig(kErrAlloc | m_nErr);
        return result;
    }
    for (int i = 0; i < m_nRow; ++i) {
        for (int j = 0; j < m_nCol; ++j) result.m_ppdVal[j][i] = m_ppdVal[i][j];
    }
    result.MatErrConfig(m_nErr);
    return result;
}

// --- arithmetic ------------------------------------------------------------

int CMatrix::operator*=(const double& d) {
    const int check = MatErrChk();
    if (check != 0) return MatErrConfig(check);
    const std::size_t n = static_cast<std::size_t>(m_nRow) * static_cast<std::size_t>(m_nCol);
    double* v = m_ppdVal[0];
    for (std::size_t i = 0; i < n; ++i) v[i] *= d;
    return m_nErr;
}

int CMatrix::operator/=(const double& d) {
    const int check = MatErrChk();
    if (check != 0) return MatErrConfig(check);
    // The test comes before the loop, so no value is divided by a refused divisor.
    if (std::fabs(d) < kSmallestDivisor) return MatErrConfig(kErrDivide);
    const std::size_t n = static_cast<std::size_t>(m_nRow) * static_cast<std::size_t>(m_nCol);
    double* v = m_ppdVal[0];
    for (std::size_t i = 0; i < n; ++i) v[i] /= d;
    return m_nErr;
}

// this = this + sign * other, element-wise.
int CMatrix::Accumulate(const CMatrix& other, double sign) {
    // Missing data is tested before the shape, so the bits name the first cause. The loop reads
    // and writes the same position, so other may be this matrix itself: a += a doubles it.
    const int check = MatErrChk() | other.MatErrChk();
    if (check != 0) return MatErrConfig(check | other.m_nErr);
    if (m_nRow != other.m_nRow || m_nCol != other.m_nCol) return MatErrConfig(kErrShape | other.m_nErr);
    const std::size_t n = static_cast<std::size_t>(m_nRow) * static_cast<std::size_t>(m_nCol);
    double* v = m_ppdVal[0];
    const double* w = other.m_ppdVal[0];
    for (std::size_t i = 0; i < n; ++i) v[i] += sign * w[i];
    return MatErrConfig(other.m_nErr);
}

int CMatrix::operator+=(const CMatrix& other) { return Accumulate(other, 1.0); }

int CMatrix::operator-=(const CMatrix& other) { return Accumulate(other, -1.0); }

int CMatrix::operator*=(const CMatrix& other) {
    const int check = MatErrChk() | other.MatErrChk();
    if (check != 0) return MatErrConfig(check | other.m_nErr);
    // The result has to fit the present shape, so both operands must be square and of equal size;
    // other shapes go through operator*.
    if (m_nRow != m_nCol || other.m_nRow != other.m_nCol || m_nRow != other.m_nRow) {
        return MatErrConfig(kErrShape | other.m_nErr);
    }
    // The product is made aside because MatMult must not write into an operand; this also makes a
    // *= a work.
    CMatrix product(m_nRow, m_nCol);
    if (product.m_ppdVal == nullptr) return MatErrConfig(kErrAlloc | other.m_nErr);
    product.MatMult(*this, other);
    // Swapping the pointers is enough since the counts are equal; the old block is freed together
    // with product.
    std::swap(m_ppdVal, product.m_ppdVal);
    return MatErrConfig(other.m_nErr);
}

CMatrix CMatrix::operator*(const double& d) const {
    // The copy carries the operand's errors along, and the compound operator deals with missing
    // data; the other scalar and element-wise operators follow the same pattern.
    CMatrix result(*this);
    result *= d;
    return result;
}

CMatrix CMatrix::operator/(const double& d) const {
    CMatrix result(*this);
    result /= d;
    return result;
}

CMatrix CMatrix::operator+(const CMatrix& other) const {
    CMatrix result(*this);
    result += other;
    return result;
}

CMatrix CMatrix::operator-(const CMatrix& other) const {
    CMatrix result(*this);
    result -= other;
    return result;
}

// Sizes the result of a binary operation and gives it both operands' words;
// false when there is nothing to fill in (the reason is in its word).
bool CMatrix::PrepareResult(CMatrix& result, const CMatrix& other, bool shapesFit, long long rows,
                            long long cols) const {
    const int inherited = m_nErr | other.m_nErr;
    const int check = MatErrChk() | other.MatErrChk();
    if (check != 0) {
        result.MatErrConfig(check | inherited);
    } else if (!shapesFit) {
        result.MatErrConfig(kErrShape | inherited);
    } else if (!fits_int(rows) || !fits_int(cols) ||
               result.New(static_cast<int>(rows), static_cast<int>(cols)) == 0) {
        result.MatErrConfig(kErrAlloc | inherited);
    } else {
        result.MatErrConfig(inherited);
        // An inherited bit may have made MatErrConfig drop the new block, so the data is checked
        // again before the caller fills it.
        return result.MatErrChk() == 0;
    }
    return false;
}

CMatrix CMatrix::operator*(const CMatrix& other) const {
    CMatrix result(0, 0);
    if (PrepareResult(result, other, m_nCol == other.m_nRow, m_nRow, other.m_nCol)) result.MatMult(*this, other);
    return result;
}

CMatrix CMatrix::operator+() const { return CMatrix(*this); }

CMatrix CMatrix::operator-() const { return *this * -1.0; }

// Sets the operands side by side: 2 x 3 & 2 x 2 gives 2 x 5. The row counts must agree.
CMatrix CMatrix::operator&(const CMatrix& other) const {
    CMatrix result(0, 0);
    if (PrepareResult(result, other, m_nRow == other.m_nRow, m_nRow,
                      static_cast<long long>(m_nCol) + other.m_nCol)) {
        const std::size_t left = static_cast<std::size_t>(m_nCol) * sizeof(double);
        const std::size_t right = static_cast<std::size_t>(other.m_nCol) * sizeof(double);
        for (int i = 0; i < m_nRow; ++i) {
            std::memcpy(result.m_ppdVal[i], m_ppdVal[i], left);
            std::memcpy(result.m_ppdVal[i] + m_nCol, other.m_ppdVal[i], right);
        }
    }
    return result;
}

// Stacks the operands: 2 x 3 | 1 x 3 gives 3 x 3. Contiguous rows of equal width let either part
// go over in one copy.
CMatrix CMatrix::operator|(const CMatrix& other) const {
    CMatrix result(0, 0);
    if (PrepareResult(result, other, m_nCol == other.m_nCol, static_cast<long long>(m_nRow) + other.m_nRow,
                      m_nCol)) {
        const std::size_t width = static_cast<std::size_t>(m_nCol) * sizeof(double);
        std::memcpy(result.m_ppdVal[0], m_ppdVal[0], width * static_cast<std::size_t>(m_nRow));
        std::memcpy(result.m_ppdVal[m_nRow], other.m_ppdVal[0], width * static_cast<std::size_t>(other.m_nRow));
    }
    return result;
}

CMatrix CMatrix::Abs() const {
    CMatrix result(*this);
    // The copy may have been emptied or not made at all, so its own data is tested rather than
    // this matrix's.
    if (result.MatErrChk() == 0) {
        const std::size_t n = static_cast<std::size_t>(m_nRow) * static_cast<std::size_t>(m_nCol);
        double* v = result.m_ppdVal[0];
        for (std::size_t i = 0; i < n; ++i) v[i] = std::fabs(v[i]);
    }
    return result;
}

// With two rows or more, neighbouring rows are subtracted and one row is lost; a single row is
// differenced along its columns, so 1 4 9 gives 3 5. Other matrices, a single value included, get
// kErrShape.
CMatrix CMatrix::Diff() const {
    const int check = MatErrChk();
    if (check == 0 && m_nRow >= 2) return (*this)(1, -1, 0, -1) - (*this)(0, -2, 0, -1);
    if (check == 0 && m_nRow == 1 && m_nCol >= 2) return (*this)(0, 0, 1, -1) - (*this)(0, 0, 0, -2);
    CMatrix result(*this);
    result.MatErrConfig(kErrShape);
    return result;
}

// Goes through operator(), so -1 means the last row, and a row out of range gives a result with
// the index error set.
CMatrix CMatrix::RowVector(int r) const { return (*this)(r, r, 0, -1); }

CMatrix CMatrix::ColVector(int c) const { return (*this)(0, -1, c, c); }

// --- row utilities -----------------------------------------------------------

namespace matwrap::detail {
namespace {

template <class Op>
void for_each_in_row(double* row, int count, Op op) {
    // ValPtr returns null for a bad row, so the row helpers below then change nothing and set no
    // error bit.
    if (row == nullptr) return;
    for (int i = 0; i < count; ++i) row[i] = op(row[i]);
}

}  // namespace
}  // namespace matwrap::detail

// The overloads differ by the second argument's type: Add(1, 2.0) adds 2 to row 1, whereas Add(1,
// 2) resizes the matrix to 1 x 2.
void CMatrix::Add(int row, const double& d) {
    // d is captured by value, so it may refer to an element of the row being changed.
    for_each_in_row(ValPtr(row), m_nCol, [d](double v) { return v + d; });
}

void CMatrix::Mul(int row, const double& d, int negate) {
    // Only a negate of exactly 1 turns the sign; other values leave it alone.
    for_each_in_row(ValPtr(row), m_nCol, [d, negate](double v) { return negate == 1 ? -(v * d) : v * d; });
}

void CMatrix::Div(int row, const double& d) {
    for_each_in_row(ValPtr(row), m_nCol, [d](double v) { return v / d; });
}

void CMatrix::ConvStallPercentToAmpere(int row, const double& rated) {
    // With rated 5, a value of 40 becomes 5 * 40 / 100 = 2.
    for_each_in_row(ValPtr(row), m_nCol, [rated](double v) { return rated * v / 100.0; });
}

void CMatrix::ConvStallPercentToTorque(int row, const double& rated, const double& kt) {
    for_each_in_row(ValPtr(row), m_nCol, [rated, kt](double v) { return rated * v / 100.0 * kt; });
}

void CMatrix::ConvRpmToRps(int row, int n) {
    for_each_in_row(ValPtr(row), m_nCol,
                    [n](double v) { return v * 0.10471975511965977 * 60.0 * 1000.0 / n; });
}

void CMatrix::DroopReturn(int row, int fold, double period, const double& factor, int negate) {
    // A period of 0 or less has no whole periods to remove (and would give NaN).
    const bool folding = fold != 0 && period > 0.0;
    for_each_in_row(ValPtr(row), m_nCol, [=](double v) {
        // Scaling comes before folding and the sign change after it, so period is in the scaled
        // unit.
        v = factor * v;
        if (folding) {
            if (period < v) {
                // Whole periods are removed and the sign is kept: with period 360, 725 becomes 725
                // - 720 = 5 and -725 becomes -5. Values from -period to period, ends included,
                // pass unchanged.
                v = v - period * std::trunc(v / period);
            } else if (period < -v) {
                v = -v;
                v = v - period * std::trunc(v / period);
                v = -v;
            }
        }
        return negate == 1 ? -v : v;
    });
}

// --- extremes ----------------------------------------------------------------

namespace matwrap::detail {
namespace {

// The first value that no other beats; 0 when there are none.
template <class Better>
double extreme(const double* v, std::size_t n, Better better) {
    // A null row ends here, before n is used. The 0 it gives looks the same as a true extreme of
    // 0, so callers who must tell them apart check the matrix first.
    if (v == nullptr || n == 0) return 0.0;
    double best = v[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (better(v[i], best)) best = v[i];
    }
    return best;
}

bool greater(double a, double b) { return a > b; }
bool less(double a, double b) { return a < b; }

}  // namespace
}  // namespace matwrap::detail

double CMatrix::GetMax(int row) const { return extreme(ValPtr(row), static_cast<std::size_t>(m_nCol), greater); }

double CMatrix::GetMin(int row) const { return extreme(ValPtr(row), static_cast<std::size_t>(m_nCol), less); }

double CMatrix::GetFabsMax(int row) const {
    const double* v = ValPtr(row);
    // Magnitudes are not below 0, so 0 serves both as the start and as the answer for a missing
    // row.
    double best = 0.0;
    for (int i = 0; v != nullptr && i < m_nCol; ++i) best = std::max(best, std::fabs(v[i]));
    return best;
}

double CMatrix::Max() const {
    // The row table is read directly below, so missing data has to be caught first.
    if (MatErrChk() != 0) return 0.0;
    return extreme(m_ppdVal[0], static_cast<std::size_t>(m_nRow) * static_cast<std::size_t>(m_nCol), greater);
}

double CMatrix::Min() const {
    if (MatErrChk() != 0) return 0.0;
    return extreme(m_ppdVal[0], static_cast<std::size_t>(m_nRow) * static_cast<std::size_t>(m_nCol), less);
}

// --- matrix strings: numbers separated by blanks, rows by ';' --------------

int CMatrix::AnalyzeMatString(const char* text, int* rows, int* cols) const {
    const bool counting = *rows < 1 || *cols < 1;
    const std::string_view t = text != nullptr ? std::string_view(text) : std::string_view();
    int row = 0, col = 0, width = 0;
    bool afterSemicolon = false;
    const auto closeRow = [&] {
        // The first row sets the width and later rows must match it: "1 2; 3 4" closes twice with
        // 2 columns, while "1 2; 3" fails at the end.
        if (row == 0) {
            width = col;
        } else if (col != width) {
            return false;
        }
        ++row;
        col = 0;
        return true;
    };
    std::size_t pos = 0;
    for (;;) {
        std::size_t consumed = 0;
        // Blanks before a number have to be taken by this call, because after the blank loop below
        // only the end or a ';' is accepted.
        const double value = platform::numtext::strtod(t.substr(pos), &consumed);
        if (consumed > 0) {
            if (!counting) {
                // The bounds are tested before the write, so the filling pass cannot leave the
                // block.
                if (row >= *rows || col >= *cols) return 0;
                m_ppdVal[row][col] = value;
            }
            ++col;
            pos += consumed;
            afterSemicolon = false;
            continue;
        }
        while (pos < t.size() && std::isspace(static_cast<unsigned char>(t[pos]))) ++pos;
        if (pos == t.size()) {
            // A ';' at the very end has already closed its row, so "1 2;" is one row and not two.
            if (!afterSemicolon && !closeRow()) return 0;
            break;
        }
        if (t[pos] != ';') return 0;
        ++pos;
        if (!closeRow()) return 0;
        afterSemicolon = true;
    }
    if (counting) {
        *rows = row;
        *cols = width;
    }
    return 1;
}

int CMatrix::SetValue(const char* text, int resize) {
    int rows = 0, cols = 0;
    // Measuring comes first, so the text is known to be well formed before a block is replaced or
    // a value is written.
    if (AnalyzeMatString(text, &rows, &cols) == 0) return MatErrConfig(kErrText);
    if (resize == 1) {
        if (ReNew(rows, cols) == 0) return MatErrConfig(kErrAlloc);
    } else {
        const int check = MatErrChk();
        if (check != 0) return MatErrConfig(check);
        if (rows != m_nRow || cols != m_nCol) return MatErrConfig(kErrTextShape);
    }
    // Both counts must be positive here, or the second call would measure again instead of
    // filling.
    if (m_ppdVal != nullptr && rows > 0 && cols > 0) AnalyzeMatString(text, &rows, &cols);
    return MatErrConfig(0);
}
