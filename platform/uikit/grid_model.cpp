// platform/uikit/grid_model.cpp
#include "platform/uikit/grid_model.h"

#include <algorithm>

namespace {
// Stores an editable grid's cells in one row-by-row vector, with column widths and row heights in
// vectors beside it. SetRowCount and SetColumnCount check the new size and leave the work to
// Resize, which keeps all the vectors in step. Cell access goes through At, which answers an index
// outside the grid with a null pointer; setters turn that into FALSE and getters into a default
// value. A successful change ends in Changed, which calls the listener at once, so the model must
// be consistent by then.
constexpr int kMaxCells = 1 << 22;  // far above any grid of the system; refuses absurd sizes
}

// Expects sizes that the callers have checked: not negative, and a product within kMaxCells. The
// cells move to a new vector because another column count changes their offsets: going from 2 to 3
// columns, cell (1, 0) moves from offset 2 to offset 3.
void CGridModel::Resize(int rows, int columns) {
    std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int r = 0; r < std::min(rows, m_nRows); ++r) {
        for (int c = 0; c < std::min(columns, m_nColumns); ++c) {
            cells[static_cast<std::size_t>(r) * columns + c] =
                std::move(m_cells[static_cast<std::size_t>(r) * m_nColumns + c]);
        }
    }
    m_cells = std::move(cells);
    m_nRows = rows;
    m_nColumns = columns;
    m_widths.resize(static_cast<std::size_t>(columns), 0);
    // New columns start as not set, which tells their width of 0 from a width of 0 that hides the
    // column.
    m_widthSet.resize(static_cast<std::size_t>(columns), false);
    m_heights.resize(static_cast<std::size_t>(rows), 0);
    // A clipped count does not come back when the grid grows again: 2 fixed rows cut to 1 stay at
    // 1.
    m_nFixedRows = std::min(m_nFixedRows, rows);
    m_nFixedColumns = std::min(m_nFixedColumns, columns);
    // IsValid uses the new counts, so this test has to follow their assignment above.
    if (!IsValid(m_nFocusRow, m_nFocusColumn)) {
        m_nFocusRow = m_nFocusColumn = -1;
    }
    Changed();
}

BOOL CGridModel::SetRowCount(int rows) {
    // Dividing the limit avoids the int overflow that rows * m_nColumns could cause. With 4
    // columns up to 4194304 / 4 = 1048576 rows are accepted.
    if (rows < 0 || (m_nColumns > 0 && rows > kMaxCells / m_nColumns)) return FALSE;
    Resize(rows, m_nColumns);
    return TRUE;
}

BOOL CGridModel::SetColumnCount(int columns) {
    if (columns < 0 || (m_nRows > 0 && columns > kMaxCells / m_nRows)) return FALSE;
    Resize(m_nRows, columns);
    return TRUE;
}

BOOL CGridModel::SetFixedRowCount(int rows) {
    if (rows < 0) return FALSE;
    m_nFixedRows = std::min(rows, m_nRows);
    Changed();
    return TRUE;
}

BOOL CGridModel::SetFixedColumnCount(int columns) {
    if (columns < 0) return FALSE;
    m_nFixedColumns = std::min(columns, m_nColumns);
    Changed();
    return TRUE;
}

// The pointer holds only until the next Resize or DeleteAllItems, which replace or clear the
// vector.
CGridModel::Cell* CGridModel::At(int row, int column) {
    return IsValid(row, column) ? &m_cells[static_cast<std::size_t>(row) * m_nColumns + column]
                                : nullptr;
}

const CGridModel::Cell* CGridModel::At(int row, int column) const {
    // Dropping const is harmless here, as the other overload only computes an address and the
    // result becomes const again.
    return const_cast<CGridModel*>(this)->At(row, column);
}

BOOL CGridModel::SetItemText(int row, int column, const char* text) {
    Cell* cell = At(row, column);
    if (cell == nullptr) return FALSE;
    cell->text = text;
    Changed();
    return TRUE;
}

CString CGridModel::GetItemText(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? cell->text : CString();
}

BOOL CGridModel::SetItemFormat(int row, int column, UINT format) {
    Cell* cell = At(row, column);
    if (cell == nullptr) return FALSE;
    cell->format = format;
    Changed();
    return TRUE;
}

UINT CGridModel::GetItemFormat(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? cell->format : 0;
}

BOOL CGridModel::SetItemFgColour(int row, int column, COLORREF colour) {
    Cell* cell = At(row, column);
    if (cell == nullptr) return FALSE;
    cell->textColour = colour;
    Changed();
    return TRUE;
}

BOOL CGridModel::SetItemBkColour(int row, int column, COLORREF colour) {
    Cell* cell = At(row, column);
    if (cell == nullptr) return FALSE;
    cell->backColour = colour;
    Changed();
    return TRUE;
}

COLORREF CGridModel::GetItemFgColour(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? cell->textColour : CLR_DEFAULT;
}

COLORREF CGridModel::GetItemBkColour(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? cell->backColour : CLR_DEFAULT;
}

BOOL CGridModel::SetItemReadOnly(int row, int column, bool readOnly) {
    Cell* cell = At(row, column);
    if (cell == nullptr) return FALSE;
    cell->readOnly = readOnly;
    Changed();
    return TRUE;
}

bool CGridModel::IsItemReadOnly(int row, int column) const {
    const Cell* cell = At(row, column);
    // A cell outside the grid counts as read-only too. That test comes first, so the pointer is
    // not used when null.
    return cell == nullptr || cell->readOnly || IsFixed(row, column);
}

BOOL CGridModel::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= m_nColumns || width < 0) return FALSE;
    m_widths[static_cast<std::size_t>(column)] = width;
    m_widthSet[static_cast<std::size_t>(column)] = true;
    Changed();
    return TRUE;
}

BOOL CGridModel::SetRowHeight(int row, int height) {
    if (row < 0 || row >= m_nRows || height < 0) return FALSE;
    m_heights[static_cast<std::size_t>(row)] = height;
    Changed();
    return TRUE;
}

int CGridModel::GetColumnWidth(int column) const {
    return column >= 0 && column < m_nColumns ? m_widths[static_cast<std::size_t>(column)] : 0;
}

bool CGridModel::IsColumnHidden(int column) const {
    // The range test must come first, since the vectors are indexed without a check of their own.
    return column >= 0 && column < m_nColumns && m_widthSet[static_cast<std::size_t>(column)] &&
           m_widths[static_cast<std::size_t>(column)] == 0;
}

int CGridModel::GetRowHeight(int row) const {
    return row >= 0 && row < m_nRows ? m_heights[static_cast<std::size_t>(row)] : 0;
}

BOOL CGridModel::SetFocusCell(int row, int column) {
    // Only the exact pair (-1, -1) clears the focus; a half-set pair such as (-1, 3) is refused
    // and the old focus stays.
    if (!(row == -1 && column == -1) && !IsValid(row, column)) return FALSE;
    m_nFocusRow = row;
    m_nFocusColumn = column;
    Changed();
    return TRUE;
}

// The listener and the editable flag survive, so a view stays connected when the grid is filled
// again.
void CGridModel::DeleteAllItems() {
    m_cells.clear();
    m_widths.clear();
    m_widthSet.clear();
    m_heights.clear();
    m_nRows = m_nColumns = m_nFixedRows = m_nFixedColumns = 0;
    m_nFocusRow = m_nFocusColumn = -1;
    Changed();
}
