// graph/view_pattern.cpp
#include "graph/view_pattern.h"

#include <cmath>

// Keeps a grid size and a current cell, and converts between cells and region numbers counted row
// by row from 0. Size and position are set independently, so changing one neither adjusts nor
// checks the other. SetPos by region goes through CnvViewPattern, and MovePos steps the cell
// within the grid.
CViewPattern::CViewPattern(int rows, int columns) : m_iColumns(columns), m_iRows(rows) {}

CViewPattern::~CViewPattern() = default;

void CViewPattern::SetSize(int rows, int columns) {
    m_iRows = rows;
    m_iColumns = columns;
}

void CViewPattern::SetPos(int row, int column) {
    m_iRowPos = row;
    m_iColumnPos = column;
}

// Passing this as the output works because the size is only read and the position is written last.
void CViewPattern::SetPos(int region) { CnvViewPattern(region, this); }

void CViewPattern::Init() {
    m_iColumns = 0;
    m_iRows = 0;
    m_iColumnPos = 0;
    m_iRowPos = 0;
}

int CViewPattern::CnvRgnNo(int row, int column) const { return column + row * m_iColumns; }

int CViewPattern::CnvRgnNo() const { return CnvRgnNo(m_iRowPos, m_iColumnPos); }

void CViewPattern::CnvViewPattern(int region, CViewPattern* out) const {
    int row = 0;
    // The row limit also ends the loop when there are no columns and subtracting changes nothing.
    while (region >= m_iColumns && row < m_iRows) {
        region -= m_iColumns;
        ++row;
    }
    out->SetPos(row, region);
}

int CViewPattern::GetRgnNum() const { return m_iRows * m_iColumns; }

int CViewPattern::IntoRange(int region) const { return region < GetRgnNum() ? 1 : 0; }

void CViewPattern::SetMinimumSize(int n) {
    if (n <= 0) {
        SetSize(0, 0);
        return;
    }
    const double root = std::sqrt(static_cast<double>(n));
    const int c = static_cast<int>(root);
    // First decimal digit of the root: 7 gives 2.64, so c is 2, d is 6 and the grid 3 by 3.
    const int d = static_cast<int>(root * 10.0) - 10 * c;
    if (d == 0) {
        SetSize(c, c);
    } else if (d <= 4) {
        SetSize(c, c + 1);
    } else {
        SetSize(c + 1, c + 1);
    }
}

void CViewPattern::MovePos(UINT key) {
    switch (key) {
    case VK_LEFT:
        if (m_iColumnPos > 0) {
            --m_iColumnPos;
        } else if (m_iRowPos > 0) {
            --m_iRowPos;
            m_iColumnPos = m_iColumns - 1;
        }
        break;
    case VK_UP:
        if (m_iRowPos > 0) {
            --m_iRowPos;
        }
        break;
    case VK_RIGHT:
        if (m_iColumnPos < m_iColumns - 1) {
            ++m_iColumnPos;
        } else if (m_iRowPos < m_iRows - 1) {
            ++m_iRowPos;
            m_iColumnPos = 0;
        }
        break;
    case VK_DOWN:
        if (m_iRowPos < m_iRows - 1) {
            ++m_iRowPos;
        }
        break;
    default:
        break;
    }
}
