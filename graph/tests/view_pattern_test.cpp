// graph/tests/view_pattern_test.cpp
#include "graph/view_pattern.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "graph/global_info.h"

// Checks how CViewPattern sizes its grid, converts between region numbers and cells, and moves on
// arrow keys, and then what CGlobalInfo carries over when assigned or copied. The two meet in the
// assignment test, where the shared state holds a view pattern whose size is replaced but whose
// position stays.
TEST(ViewPattern, MinimumSizeFollowsTheFirstDecimalOfTheSquareRoot) {
    // Each case is count, rows, columns. 12 has the root 3.46, whose decimal 4 still gives 3 by 4;
    // 13 has 3.61 and needs 4 by 4.
    const std::vector<std::tuple<int, int, int>> cases = {
        {0, 0, 0}, {1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {4, 2, 2}, {5, 2, 3}, {6, 2, 3},
        {7, 3, 3}, {9, 3, 3}, {10, 3, 4}, {12, 3, 4}, {13, 4, 4}, {-3, 0, 0},
    };
    for (const auto& [n, rows, columns] : cases) {
        CViewPattern p;
        p.SetMinimumSize(n);
        EXPECT_EQ(p.GetRows(), rows) << n;
        EXPECT_EQ(p.GetColumns(), columns) << n;
    }
}

TEST(ViewPattern, RegionNumbersRunRowByRow) {
    CViewPattern grid(2, 3);
    CViewPattern out;
    grid.CnvViewPattern(4, &out);
    EXPECT_EQ(out.GetRowPos(), 1);
    EXPECT_EQ(out.GetColumnPos(), 1);
    grid.CnvViewPattern(7, &out);  // beyond the grid
    // Taking off two rows of three leaves 1, and the row stops at 2, one past the last row.
    EXPECT_EQ(out.GetRowPos(), 2);
    EXPECT_EQ(out.GetColumnPos(), 1);
    EXPECT_EQ(grid.IntoRange(7), 0);
    EXPECT_EQ(grid.IntoRange(5), 1);
    EXPECT_EQ(grid.CnvRgnNo(1, 2), 5);
    // Region 5 is stored as row 1, column 2 and must convert back to 5.
    grid.SetPos(5);
    EXPECT_EQ(grid.CnvRgnNo(), 5);

    CViewPattern none(0, 3);
    none.CnvViewPattern(7, &out);
    // Without rows nothing is subtracted, so the whole number ends up as the column.
    EXPECT_EQ(out.GetRowPos(), 0);
    EXPECT_EQ(out.GetColumnPos(), 7);
}

TEST(ViewPattern, ArrowKeysWrapAtTheRowEnds) {
    struct Case {
        int row, column;
        UINT key;
        int newRow, newColumn;
    };
    // Left and right wrap to the neighbouring row, except at the first and last cell, where the
    // position stays; up and down stop at the edge. Other keys do nothing.
    const std::vector<Case> cases = {
        {0, 2, VK_RIGHT, 1, 0}, {1, 2, VK_RIGHT, 1, 2}, {0, 1, VK_RIGHT, 0, 2},
        {1, 0, VK_LEFT, 0, 2},  {0, 0, VK_LEFT, 0, 0},  {1, 1, VK_LEFT, 1, 0},
        {0, 1, VK_UP, 0, 1},    {1, 1, VK_UP, 0, 1},    {0, 1, VK_DOWN, 1, 1},
        {1, 1, VK_DOWN, 1, 1},  {0, 1, VK_RETURN, 0, 1},
    };
    for (const auto& c : cases) {
        CViewPattern p(2, 3);
        p.SetPos(c.row, c.column);
        p.MovePos(c.key);
        EXPECT_EQ(p.GetRowPos(), c.newRow) << c.row << "," << c.column << " key " << c.key;
        EXPECT_EQ(p.GetColumnPos(), c.newColumn) << c.row << "," << c.column << " key " << c.key;
    }
}

TEST(GlobalInfo, AssignmentKeepsWindowsTheSourceDoesNotKnow) {
    // Made-up addresses that serve only for comparison; nothing in this test may use them as real
    // windows.
    auto* graphWnd = reinterpret_cast<CWnd*>(0x1000);
    auto* textWnd = reinterpret_cast<CWnd*>(0x2000);
    auto* otherGraph = reinterpret_cast<CWnd*>(0x3000);

    CGlobalInfo target;
    target.m_pGraphWnd = graphWnd;
    target.m_pTextWnd = textWnd;
    target.m_iGraphDrawState = 1;
    target.m_iTextDrawState = 1;
    target.m_rcMemoArea = RECT{1, 2, 3, 4};
    target.m_ViewPattern.SetPos(1, 1);

    CGlobalInfo src;
    // The source gets a graph window but no text window, so the assignment has one to replace and
    // one to keep.
    src.m_pGraphWnd = otherGraph;
    src.m_iUserLevel = 3;
    src.m_iFirstRgnGraph = 2;
    src.m_iHostValue1 = 7;
    src.m_rcGraphArea = RECT{0, 0, 640, 480};
    src.m_rcMemoArea = RECT{9, 9, 9, 9};
    src.SetViewPattern(2, 3);
    src.m_ViewPattern.SetPos(0, 2);

    target = src;
    EXPECT_EQ(target.m_pGraphWnd, otherGraph);
    EXPECT_EQ(target.GetGraphDrawState(), 1);
    EXPECT_EQ(target.m_pTextWnd, textWnd);  // kept
    // The window pointer survives but its draw state does not, and CTextInfo::OnDraw draws nothing
    // while that state is 0.
    EXPECT_EQ(target.GetTextDrawState(), 0);
    EXPECT_EQ(target.GetMemoDrawState(), 0);
    EXPECT_EQ(target.m_iUserLevel, 3);
    EXPECT_EQ(target.m_iFirstRgnGraph, 2);
    EXPECT_EQ(target.m_iHostValue1, 7);
    EXPECT_EQ(CRect(target.m_rcGraphArea), CRect(0, 0, 640, 480));
    EXPECT_EQ(CRect(target.m_rcMemoArea), CRect(1, 2, 3, 4));  // not carried
    EXPECT_EQ(target.m_ViewPattern.GetRows(), 2);
    EXPECT_EQ(target.m_ViewPattern.GetColumns(), 3);
    EXPECT_EQ(target.m_ViewPattern.GetRowPos(), 1);  // the position is not carried
    EXPECT_EQ(target.m_ViewPattern.GetColumnPos(), 1);

    const CGlobalInfo copy(target);  // the copy constructor carries everything
    EXPECT_EQ(copy.GetTextDrawState(), 0);
    EXPECT_EQ(copy.m_pTextWnd, textWnd);
    // Assignment left the memo area alone, whereas the copy constructor takes it over.
    EXPECT_EQ(CRect(copy.m_rcMemoArea), CRect(1, 2, 3, 4));
}

TEST(GlobalInfo, StartsWithNoWindowsUserLevelOneAndNoFirstGraph) {
    const CGlobalInfo info;
    EXPECT_EQ(info.m_pGraphWnd, nullptr);
    EXPECT_EQ(info.GetGraphDrawState(), 0);
    EXPECT_EQ(info.m_iUserLevel, 1);
    EXPECT_EQ(info.m_iFirstRgnGraph, -1);
    EXPECT_EQ(info.m_pStatusBar, nullptr);
    // Comparing addresses shows that each call returns the same shared object.
    EXPECT_EQ(&graph::global_info(), &graph::global_info());
}
