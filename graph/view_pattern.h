// graph/view_pattern.h
#pragma once
#include "graph/export.h"
#include "platform/types.h"

// The split of the graph view into rows x columns of equal regions, and a
// current position in it. Region numbers run row by row from the top left:
// region = column + row x columns.
class GRAPH_API CViewPattern {
public:
    CViewPattern() = default;
    CViewPattern(int rows, int columns);
    CViewPattern(const CViewPattern&) = default;
    CViewPattern& operator=(const CViewPattern&) = default;
    virtual ~CViewPattern();

    void SetSize(int rows, int columns);
    void SetPos(int row, int column);
    void SetPos(int region);
    void Init();

    int CnvRgnNo(int row, int column) const;
    int CnvRgnNo() const;
    // Sets only the position of out. A region beyond the grid gives a row
    // past the last one (it stops when the row reaches the row count).
    void CnvViewPattern(int region, CViewPattern* out) const;
    int GetRgnNum() const;
    int IntoRange(int region) const;
    // The smallest grid for n regions, chosen by the first decimal of sqrt(n).
    void SetMinimumSize(int n);
    // Arrow keys move the position, wrapping at the row ends.
    void MovePos(UINT key);

    int GetRows() const { return m_iRows; }
    int GetColumns() const { return m_iColumns; }
    int GetRowPos() const { return m_iRowPos; }
    int GetColumnPos() const { return m_iColumnPos; }

private:
    int m_iColumns = 0;
    int m_iRows = 0;
    int m_iColumnPos = 0;
    int m_iRowPos = 0;
};
