// matwrap/matrix.h
#pragma once
#include <cstdio>

#include "matwrap/export.h"
#include "platform/string.h"

class CMatrix;

// One row of a matrix. Every index outside the row reaches the owning
// matrix's fallback element, so a proxy never reads or writes outside the
// row. It owns nothing and is valid while the matrix's data is unchanged.
class MATWRAP_API CMatRowVector {
public:
    CMatRowVector(double* row, double* fallback, int count)
        : m_pdVal(row), m_pdDummy(fallback), m_nCount(count) {}
    double& operator[](int i) const { return (i >= 0 && i < m_nCount) ? m_pdVal[i] : *m_pdDummy; }

private:
    double* m_pdVal;    // null for an invalid row
    double* m_pdDummy;
    int m_nCount;       // 0 for an invalid row
};

class MATWRAP_API CMatRowVectorConst {
public:
    CMatRowVectorConst(const double* row, const double* fallback, int count)
        : m_pdVal(row), m_pdDummy(fallback), m_nCount(count) {}
    const double& operator[](int i) const {
        return (i >= 0 && i < m_nCount) ? m_pdVal[i] : *m_pdDummy;
    }

private:
    const double* m_pdVal;
    const double* m_pdDummy;
    int m_nCount;
};

// Dense matrix of doubles. Operations never throw for a bad shape or index:
// what went wrong is recorded in the error word, and the words of operands
// flow into results, so a chain of operations is tested once at its end.
// The data is one zero-initialised block behind a table of row pointers, so
// each row can still be handed out on its own (ValPtr(row)).
class MATWRAP_API CMatrix {
public:
    // Error word bits.
    static constexpr int kErrShape = 0x001;
    static constexpr int kErrDivide = 0x002;
    static constexpr int kErrIndex = 0x004;
    static constexpr int kErrNoSize = 0x010;
    static constexpr int kErrNoData = 0x020;
    static constexpr int kErrAlloc = 0x040;
    static constexpr int kErrText = 0x100;
    static constexpr int kErrTextShape = 0x200;
    static constexpr int kErrFile = 0x400;
    // Bits that leave the matrix empty when they are recorded.
    static constexpr int kErrEmptying = 0x075;

    CMatrix();  // 2 x 25000 zeros
    CMatrix(int rows, int cols);
    CMatrix(const CMatrix& other);
    CMatrix(CMatrix&& other) noexcept;
    CMatrix(const char* text);  // NOLINT: implicit, "1 2; 3 4"
    virtual ~CMatrix();

    int New(int rows, int cols);
    int ReNew(int rows, int cols);
    int Add(int rows, int cols);
    void DataFree();

    int Row() const { return m_nRow; }
    int Col() const { return m_nCol; }
    int ErrCode() const { return m_nErr; }
    double** ValPtr() const { return m_ppdVal; }
    double* ValPtr(int row) const;
    int IsValid() const;
    CMatRowVector operator[](int row);
    CMatRowVectorConst operator[](int row) const;

    int operator=(const CMatrix& other);
    int operator=(CMatrix&& other) noexcept;
    int operator=(const char* text);

    CMatrix operator()(const int rows[3], const int cols[3]) const;
    CMatrix operator()(int r0, int r1, int c0, int c1) const;
    CMatrix operator()(int r0, int rs, int r1, int c0, int cs, int c1) const;
    CMatrix operator~() const;

    int operator*=(const double& d);
    int operator/=(const double& d);
    int operator+=(const CMatrix& other);
    int operator-=(const CMatrix& other);
    int operator*=(const CMatrix& other);
    CMatrix operator*(const double& d) const;
    CMatrix operator/(const double& d) const;
    CMatrix operator+(const CMatrix& other) const;
    CMatrix operator-(const CMatrix& other) const;
    CMatrix operator*(const CMatrix& other) const;
    CMatrix operator+() const;
    CMatrix operator-() const;
    CMatrix operator&(const CMatrix& other) const;
    CMatrix operator|(const CMatrix& other) const;
    CMatrix Abs() const;
    CMatrix Diff() const;
    CMatrix RowVector(int r) const;
    CMatrix ColVector(int c) const;

    // Row utilities: in place on every column of one row; an index outside
    // the matrix changes nothing.
    void Add(int row, const double& d);
    void Mul(int row, const double& d, int negate);
    void Div(int row, const double& d);
    void ConvStallPercentToAmpere(int row, const double& rated);
    void ConvStallPercentToTorque(int row, const double& rated, const double& kt);
    void ConvRpmToRps(int row, int n);
    void DroopReturn(int row, int fold, double period, const double& factor, int negate);

    // Extremes of one row (0 for a row that does not exist or is empty) and
    // of the whole matrix (0 for a matrix without data).
    double GetMax(int row) const;
    double GetMin(int row) const;
    double GetFabsMax(int row) const;
    double Max() const;
    double Min() const;

    // Text files of comma-separated values: one line per row ...
    int InputFromFile(const CString& path);
    int OutputToFile(const CString& path);
    // ... or one line per column, read back with a shape the caller gives.
    int OutputDataToFile(const CString& path) const;
    int InputDataFromFile(const CString& path, int rows, int cols);

protected:
    int InitializeMembers();
    int MatErrChk() const;
    int MatErrConfig(int bits);
    int ValidIndex(int row, int col) const;
    int MatValCopy(const CMatrix& source, const int rows[3], const int cols[3], int firstRow,
                   int firstCol);
    int MatCopy(CMatrix& target, const CMatrix& source) const;
    int MatMult(const CMatrix& a, const CMatrix& b);
    int SetValue(const char* text, int resize);
    int AnalyzeMatString(const char* text, int* rows, int* cols) const;
    int AnalyzeFile(FILE* file, int* rows, int* cols) const;

private:
    void ReleaseData();
    void TakeFrom(CMatrix& other);
    int Accumulate(const CMatrix& other, double sign);
    bool PrepareResult(CMatrix& result, const CMatrix& other, bool shapesFit, long long rows,
                       long long cols) const;

    double** m_ppdVal;  // row table; the rows lie in one block right behind it
    int m_nRow;
    int m_nCol;
    double m_dDummy;    // the fallback element of row proxies
    int m_nErr;
};
