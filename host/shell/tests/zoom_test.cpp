// host/shell/tests/zoom_test.cpp
#include <gtest/gtest.h>

#include "host/shell/zoom.h"

namespace {

using shell::zoom::Limits;

// The ASSERT leaves only this helper, not the calling test, but it keeps an empty result from
// being dereferenced below.
void expect_limits(const std::optional<Limits>& got, const Limits& want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_DOUBLE_EQ(got->xMin, want.xMin);
    EXPECT_DOUBLE_EQ(got->xMax, want.xMax);
    EXPECT_DOUBLE_EQ(got->yMin, want.yMin);
    EXPECT_DOUBLE_EQ(got->yMax, want.yMax);
}

// One pixel is 0.5 units of x and 1 unit of y. Pixel rows count downwards while y falls, so row 0
// is 50 and row 100 is -50.
const Limits kView{0.0, 100.0, -50.0, 50.0};  // on a plot of 200 x 100 pixels

TEST(Zoom, ARectangleMapsItsCornersOntoTheAxes) {
    // Columns 20 and 120 give x 10 and 60; rows 10 and 60 give y 50 - 10 = 40 and 50 - 60 = -10.
    // In the circle case below, 40 x 20 pixels grow to 40 x 40, so y reaches from 50 down to 10.
    expect_limits(shell::zoom::rect_zoom(kView, 200, 100, 20, 10, 120, 60, false), {10.0, 60.0, -10.0, 40.0});
    // A true circle stays square, by the longer side.
    expect_limits(shell::zoom::rect_zoom(kView, 200, 100, 0, 0, 40, 20, true), {0.0, 20.0, 10.0, 50.0});
}

TEST(Zoom, RefusesRectanglesThatInvertCollapseOrZoomTooFar) {
    EXPECT_FALSE(shell::zoom::rect_zoom(kView, 200, 100, 120, 60, 20, 10, false));  // right to left
    EXPECT_FALSE(shell::zoom::rect_zoom(kView, 200, 100, 20, 60, 120, 10, false));  // bottom to top
    EXPECT_FALSE(shell::zoom::rect_zoom(kView, 200, 100, 20, 10, 120, 10, false));  // no height
    EXPECT_FALSE(shell::zoom::rect_zoom(kView, 0, 100, 0, 0, 10, 10, false));       // no plot width
    // 1/1024 of the Y span or less is refused; a little more is not.
    const Limits tall{0.0, 100.0, 0.0, 102400.0};
    // One pixel is one unit here and 102400 / 1024 = 100, so a height of 100 pixels lies exactly
    // on the refused limit.
    EXPECT_FALSE(shell::zoom::rect_zoom(tall, 100, 102400, 0, 0, 50, 100, false));
    EXPECT_TRUE(shell::zoom::rect_zoom(tall, 100, 102400, 0, 0, 50, 101, false));
}

TEST(Zoom, AClickHalvesTheSpansAroundTheClickedValue) {
    // Column 100 is x 50 and row 50 is y 0; each span of 100 becomes 50, laid 25 to either side.
    expect_limits(shell::zoom::click_zoom(kView, 200, 100, 100, 50), {25.0, 75.0, -25.0, 25.0});
    // Factor-2 clicks are never refused on a standard graph, however often.
    Limits view = kView;
    // Each result is the next view, so after 40 rounds the spans are 100 / 2^40, about 9e-11, and
    // still have to be accepted.
    for (int i = 0; i < 40; ++i) {
        const auto next = shell::zoom::click_zoom(view, 200, 100, 100, 50);
        ASSERT_TRUE(next) << i;
        view = *next;
    }
}

TEST(Zoom, ZoomOutDoublesTheSpansAndSnapsBackToTheInitialLimits) {
    // Starts as true, so the first check proves that the call itself writes false.
    bool snapped = true;
    const Limits initial{-1000.0, 1000.0, -1000.0, 1000.0};
    expect_limits(shell::zoom::zoom_out(kView, initial, 200, 100, 100, 50, snapped), {-50.0, 150.0, -100.0, 100.0});
    EXPECT_FALSE(snapped);
    // With kView as its own initial limits the doubled view would reach beyond them, so they come
    // back unchanged and snapped turns true.
    expect_limits(shell::zoom::zoom_out(kView, kView, 200, 100, 100, 50, snapped), kView);
    EXPECT_TRUE(snapped);
}

TEST(Zoom, LogarithmicAxesZoomByDecades) {
    const Limits decades{1.0, 10000.0, 0.0, 100.0};  // four decades over 400 pixels
    // 100 pixels are one decade, so columns 100 and 300 are 10^1 and 10^3; y stays linear and
    // keeps its full height.
    expect_limits(shell::zoom::log_rect_zoom(decades, 400, 100, 100, 0, 300, 100), {10.0, 1000.0, 0.0, 100.0});
    // Column 200 is 10^2; four decades shrink to two, one on either side, which gives 10 to 1000.
    const auto click = shell::zoom::log_click_zoom(decades, 400, 100, 200, 50);
    ASSERT_TRUE(click);
    EXPECT_NEAR(click->xMin, 10.0, 1e-9);
    EXPECT_NEAR(click->xMax, 1000.0, 1e-9);
    bool snapped = false;
    // Two decades grow back to four around 10^2. The result meets the initial limits without
    // passing them, and that does not count as a snap.
    const auto out = shell::zoom::log_zoom_out(*click, decades, 400, 100, 200, 50, snapped);
    ASSERT_TRUE(out);
    EXPECT_FALSE(snapped);
    EXPECT_NEAR(out->xMin, 1.0, 1e-9);
    EXPECT_NEAR(out->xMax, 10000.0, 1e-6);
    EXPECT_FALSE(shell::zoom::log_click_zoom({0.0, 10.0, 0.0, 1.0}, 400, 100, 10, 10));  // no logarithm of 0
}

TEST(Zoom, TheOverlayFrameFollowsTheZoom) {
    // A frame of 400 x 200 units over a plot of 200 x 100 pixels.
    const CRect frame(0, 0, 400, 200);
    // One pixel is two frame units, so every pixel coordinate doubles.
    EXPECT_EQ(shell::zoom::overlay_rect_zoom(frame, 200, 100, 20, 10, 120, 60), CRect(40, 20, 240, 120));
    // Right to left the frame loses its width, so nothing is handed back.
    EXPECT_LE(shell::zoom::overlay_rect_zoom(frame, 200, 100, 120, 60, 20, 10).Width(), 0);
    EXPECT_EQ(shell::zoom::overlay_click_zoom(frame, 200, 100, 50, 25), CRect(0, 0, 200, 100));
    // This frame has one unit per pixel: the click is at (50 + 100, 25 + 50) = (150, 75), and the
    // doubled size of 400 x 200 is centred there.
    EXPECT_EQ(shell::zoom::overlay_zoom_out(CRect(50, 25, 250, 125), 200, 100, 100, 50), CRect(-50, -25, 350, 175));
    EXPECT_EQ(shell::zoom::overlay_click_zoom(frame, 0, 100, 50, 25), CRect());  // no plot width
    int x2 = 40, y2 = 20;
    shell::zoom::make_square(0, 0, x2, y2);
    EXPECT_EQ(y2, 40);
}

TEST(Zoom, ThreeDimensionalGraphsZoomTheirCameraAroundTheClick) {
    shell::zoom::View3D view;  // zoom 1, no pan, on a plot of 200 x 100
    // The click lies (50, -25) from the plot's centre (100, 50). The old pan times 2 plus that
    // offset times -2 gives (-100, 50).
    ASSERT_TRUE(shell::zoom::zoom_3d(view, 200, 100, 150, 25, false));
    EXPECT_EQ(view.zoom, 2);
    EXPECT_DOUBLE_EQ(view.step, 2.0);
    EXPECT_EQ(view.panX, -100);
    EXPECT_EQ(view.panY, 50);
    ASSERT_TRUE(shell::zoom::zoom_3d(view, 200, 100, 101, 51, false));
    EXPECT_EQ(view.panX, -202);  // trunc(-100 * 2) + trunc(1 * -2)
    EXPECT_EQ(view.panY, 98);
    ASSERT_TRUE(shell::zoom::zoom_3d(view, 200, 100, 103, 50, true));
    // The zoom went 1, 2, 4 and now back to 2, while step holds just the factor of the latest
    // click.
    EXPECT_EQ(view.zoom, 2);
    EXPECT_DOUBLE_EQ(view.step, 0.5);
    EXPECT_EQ(view.panX, -102);  // trunc(-202 * 0.5) + trunc(3 * -0.5)
    EXPECT_EQ(view.panY, 49);
    // Limits: out stops at 1, in at 1024.
    shell::zoom::View3D one;
    EXPECT_FALSE(shell::zoom::zoom_3d(one, 200, 100, 10, 10, true));
    EXPECT_EQ(one.zoom, 1);
    EXPECT_EQ(one.panX, 0);
    shell::zoom::View3D top{shell::zoom::kMax3DZoom, 0, 0, 1.0};
    EXPECT_FALSE(shell::zoom::zoom_3d(top, 200, 100, 10, 10, false));
    EXPECT_EQ(top.zoom, shell::zoom::kMax3DZoom);
}

TEST(TimeScroll, TheBarShowsTheShownShareOfTheWholeTime) {
    shell::zoom::ScrollBar bar;
    // The range ends at 401 - 1 = 400. Two of eight seconds are a quarter, which puts the position
    // at 100 and the page one below that, at 99.
    EXPECT_TRUE(shell::zoom::time_scroll_bar(401, 2.0, 2.0, 8.0, bar));
    EXPECT_EQ(bar.rangeMax, 400);
    EXPECT_EQ(bar.page, 99);
    EXPECT_EQ(bar.position, 100);
    EXPECT_TRUE(shell::zoom::time_scroll_bar(0, 0.0, 0.0, 0.0, bar));  // no width, nothing shown
    EXPECT_EQ(bar.rangeMax, 0);
    EXPECT_EQ(bar.page, 1);
    EXPECT_EQ(bar.position, 1);
    // A negative time is refused, yet the bar is still written: its page changes from 1 to 100.
    EXPECT_FALSE(shell::zoom::time_scroll_bar(100, 0.0, 1.0, -1.0, bar));
    EXPECT_EQ(bar.page, 100);
}

struct ShiftCase {
    shell::zoom::ScrollRequest request;
    // The thumb's target in bar steps; it matters to thumbTrack alone, so the other cases pass 0.
    int trackTo;
    double shift;
    int position;
};

class TimeScrollShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(TimeScrollShift, MovesTheShownRangeWithinTheWholeTime) {
    const auto& c = GetParam();
    const shell::zoom::TimeRange range{2.0, 4.0, 0.0, 8.0};
    const shell::zoom::ScrollBar bar{400, 100, 100};
    // Starts at a value that no case expects, so even a request without a shift must write the
    // position.
    int position = -1;
    EXPECT_DOUBLE_EQ(shell::zoom::time_scroll_shift(range, bar, c.request, c.trackTo, position), c.shift);
    EXPECT_EQ(position, c.position);
}

using R = shell::zoom::ScrollRequest;
// A line step moves a tenth of the shown 2 s and a page step all of it. The generated names stay
// alphanumeric, as the test framework demands.
INSTANTIATE_TEST_SUITE_P(Requests, TimeScrollShift, ::testing::Values(
    ShiftCase{R::lineLeft, 0, -0.2, 90},
    ShiftCase{R::lineRight, 0, 0.2, 110},
    ShiftCase{R::pageLeft, 0, -2.0, 0},
    ShiftCase{R::pageRight, 0, 2.0, 200},
    ShiftCase{R::thumbTrack, 150, 1.0, 150},     // 4 s of room over 200 steps
    ShiftCase{R::thumbTrack, 50, -1.0, 50},      // 2 s of room over 100 steps
    ShiftCase{R::thumbTrack, 100, 0.0, 100},
    ShiftCase{R::other, 0, 0.0, 100}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return "Case" + std::to_string(info.index); });

TEST(TimeScroll, AThumbThatCannotMoveGivesNoShift) {
    const shell::zoom::TimeRange range{0.0, 8.0, 0.0, 8.0};
    const shell::zoom::ScrollBar bar{100, 100, 1};  // the page fills the bar
    int position = 0;
    EXPECT_DOUBLE_EQ(shell::zoom::time_scroll_shift(range, bar, R::thumbTrack, 50, position), 0.0);
    // The shown range already ends at 8, the end of the whole time, so a step to the right has no
    // room, whatever the bar's position says.
    EXPECT_DOUBLE_EQ(shell::zoom::time_scroll_shift(range, {100, 10, 200}, R::lineRight, 0, position), 0.0);
}

}  // namespace

#include "host/shell/print_layout.h"

namespace {

TEST(PrintLayout, GraphTextAndMemoShareThePrintableArea) {
    // 1000 x 800 printable units, a screen of 500 x 400: print scale 1.8.
    const auto page = shell::print::layout_page(1000, 800, 500, 400, 0.7, 0.75,
                                                [](int a, int b, int, int) { return static_cast<double>(a) / b; });
    // The area is 900 wide, and 900 / 500 = 1.8. The graph takes 0.7 * 900 = 630 of that width and
    // 1.8 * 400 = 720 in height. The right column splits at 20 + 0.75 * 720 = 560, with gaps of 10
    // around the text and the memo.
    EXPECT_DOUBLE_EQ(page.scale, 1.8);
    EXPECT_EQ(page.area, CRect(50, 20, 950, 780));
    EXPECT_EQ(page.graph, CRect(50, 20, 680, 740));
    EXPECT_EQ(page.text, CRect(680, 30, 1000, 550));
    EXPECT_EQ(page.memo, CRect(680, 560, 1000, 730));
    // A screen of no size cannot make the scale infinite.
    const auto degenerate = shell::print::layout_page(1000, 800, 0, 0, 0.7, 0.75, nullptr);
    EXPECT_DOUBLE_EQ(degenerate.scale, 1.0);
}

}  // namespace
