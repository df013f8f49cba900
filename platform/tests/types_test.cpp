/*
 * Pins down the byte order of packed colours and the half-open edges of rectangles.
 */
#include "platform/types.h"

#include <gtest/gtest.h>

TEST(ColorRef, PacksRedInTheLowByte) {
    EXPECT_EQ(RGB(0xFF, 0, 0), 0x0000FFu);
    EXPECT_EQ(RGB(0, 0, 0xFF), 0xFF0000u);
    const COLORREF c = RGB(0x12, 0x34, 0x56);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
}

TEST(Rect, ExcludesItsRightAndBottomEdges) {
    const CRect r(10, 20, 30, 40);
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    // Inside vertically, but x equals the right edge.
    EXPECT_FALSE(r.PtInRect(CPoint(30, 39)));
    EXPECT_FALSE(r.PtInRect(CPoint(29, 40)));
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 30));
}

TEST(Rect, IntersectionOfDisjointRectanglesIsEmpty) {
    CRect out;
    // The two share only x = 10, which the first excludes, so nothing overlaps.
    EXPECT_FALSE(out.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));
    EXPECT_TRUE(out.IsRectNull());
    // Larger left and top, 5 and 5; smaller right and bottom, 10 and 10.
    EXPECT_TRUE(out.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
    EXPECT_EQ(out, CRect(5, 5, 10, 10));
}
