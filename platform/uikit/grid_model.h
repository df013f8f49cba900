// platform/uikit/grid_model.h
#pragma once
#include <functional>
#include <vector>

#include "platform/gdi.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/export.h"

// Cell text formats of the editable grid are the DrawText flags (DT_*) of gdi.h.

// A colour value meaning "the grid's own colour" (no colour set on the cell).
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// The model of an editable grid: rows and columns, the leading fixed (header)
// rows and columns, and per cell its text, format, colours and read-only
// state; plus column widths, row heights and the focused cell. Fixed cells
// are never editable. Indices outside the grid are ignored by setters and
// give empty values from getters, so a stale index never corrupts the model.
class UIKIT_API CGridModel {
public:
    struct Cell {
        CString text;
        UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        COLORREF textColour = CLR_DEFAULT;
        COLORREF backColour = CLR_DEFAULT;
        bool readOnly = false;
    };

    // Resizing keeps the cells that stay inside the grid.
    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int columns);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nColumns; }
    // Fixed counts are clipped to the grid's size.
    BOOL SetFixedRowCount(int rows);
    BOOL SetFixedColumnCount(int columns);
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedColumns; }
    bool IsFixed(int row, int column) const {
        return row < m_nFixedRows || column < m_nFixedColumns;
    }
    bool IsValid(int row, int column) const {
        return row >= 0 && column >= 0 && row < m_nRows && column < m_nColumns;
    }

    BOOL SetItemText(int row, int column, const char* text);
    CString GetItemText(int row, int column) const;
    BOOL SetItemFormat(int row, int column, UINT format);
    UINT GetItemFormat(int row, int column) const;
    BOOL SetItemFgColour(int row, int column, COLORREF colour);
    BOOL SetItemBkColour(int row, int column, COLORREF colour);
    COLORREF GetItemFgColour(int row, int column) const;
    COLORREF GetItemBkColour(int row, int column) const;
    BOOL SetItemReadOnly(int row, int column, bool readOnly);
    // Fixed cells count as read-only.
    bool IsItemReadOnly(int row, int column) const;
    // Whether the user may start editing the cell.
    bool IsCellEditable(int row, int column) const {
        return IsValid(row, column) && !IsItemReadOnly(row, column) && m_bEditable;
    }
    void SetEditable(bool editable) { m_bEditable = editable; Changed(); }
    bool IsEditable() const { return m_bEditable; }

    // Widths and heights in pixels; a size never set is left to the view, a
    // column width set to 0 hides the column (as the grid control does).
    BOOL SetColumnWidth(int column, int width);
    BOOL SetRowHeight(int row, int height);
    int GetColumnWidth(int column) const;
    // A column whose width was set to 0 is hidden, as the grid control hides it.
    bool IsColumnHidden(int column) const;
    int GetRowHeight(int row) const;

    // The focused cell, (-1, -1) when none.
    BOOL SetFocusCell(int row, int column);
    int GetFocusRow() const { return m_nFocusRow; }
    int GetFocusColumn() const { return m_nFocusColumn; }

    // Removes every row and column.
    void DeleteAllItems();

    // Called after every change (the view redraws from the model).
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    Cell* At(int row, int column);
    const Cell* At(int row, int column) const;
    void Resize(int rows, int columns);
    void Changed() const {
        if (m_listener) m_listener();
    }

    int m_nRows = 0;
    int m_nColumns = 0;
    int m_nFixedRows = 0;
    int m_nFixedColumns = 0;
    int m_nFocusRow = -1;
    int m_nFocusColumn = -1;
    bool m_bEditable = true;
    std::vector<Cell> m_cells;  // row by row
    std::vector<int> m_widths;
    std::vector<bool> m_widthSet;  // per column: its width was set
    std::vector<int> m_heights;
    std::function<void()> m_listener;
};
