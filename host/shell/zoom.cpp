// host/shell/zoom.cpp
#include "host/shell/zoom.h"

#include <algorithm>
#include <cmath>

namespace shell::zoom {

namespace {

// Turns pixel positions in a plot into new axis limits, overlay frames, camera settings and scroll
// positions. The limit functions check the plot size, convert pixels to axis values, build the
// next limits and return nothing if these fail a test. Zooming out also compares them with the
// initial limits and falls back to those. Scrolling takes two steps: time_scroll_bar lays out the
// bar, and time_scroll_shift turns a request on such a bar into a time shift. Nothing is kept
// between calls.
bool valid_plot(int width, int height) { return width > 0 && height > 0; }

// The zoom keeps the spans positive and narrows Y by less than the factor.
bool acceptable(const Limits& now, const Limits& next) {
    // Written as negations so that NaN limits are refused too. A Y span going from 100 to 0.1 is a
    // factor of 1000 and passes; the X span has no such bound.
    if (!(next.xMin < next.xMax) || !(next.yMin < next.yMax)) return false;
    return now.YSpan() / next.YSpan() < kMaxZoomFactor;
}

bool inside(const Limits& inner, const Limits& outer) {
    return inner.xMin >= outer.xMin && inner.xMax <= outer.xMax && inner.yMin >= outer.yMin &&
           inner.yMax <= outer.yMax;
}

// Pixel rows count downwards while values grow upwards: with limits 0 to 100 and a height of 200,
// row 50 is 75.
double y_at(const Limits& now, int height, int y) { return now.yMax - y * (now.YSpan() / height); }

}  // namespace

// The start corner stays and the shorter side keeps its own direction. From (10, 10) to (50, -10)
// the sides are 40 and -20, so y2 becomes -30. The moved corner is not held inside the plot.
void make_square(int x1, int y1, int& x2, int& y2) {
    // A true circle stays round: the longer side decides.
    const int w = x2 - x1, h = y2 - y1;
    if (std::abs(h) < std::abs(w)) {
        y2 = y1 + (h < 0 ? -std::abs(w) : std::abs(w));
    } else {
        x2 = x1 + (w < 0 ? -std::abs(h) : std::abs(h));
    }
}

namespace {

// The frame of the given size centred on the plot point (x, y) mapped into
// the frame.
CRect frame_around(const CRect& frame, int width, int height, int x, int y, double scale) {
    const double cx = frame.left + static_cast<double>(x) * frame.Width() / width;
    const double cy = frame.top + static_cast<double>(y) * frame.Height() / height;
    // Right and bottom are built from these truncated sizes, so rounding the corner never changes
    // the frame's size. For a frame 0 to 400 over 200 pixels, a click at x = 50 maps to 100, and
    // scale 0.5 gives 0 to 200.
    const int w = static_cast<int>(frame.Width() * scale), h = static_cast<int>(frame.Height() * scale);
    const int left = static_cast<int>(cx - w / 2.0), top = static_cast<int>(cy - h / 2.0);
    return CRect(left, top, left + w, top + h);
}

}  // namespace

CRect overlay_rect_zoom(const CRect& frame, int width, int height, int x1, int y1, int x2, int y2) {
    if (!valid_plot(width, height)) return CRect();
    const double fx = static_cast<double>(frame.Width()) / width, fy = static_cast<double>(frame.Height()) / height;
    const int left = frame.left + static_cast<int>(x1 * fx), top = frame.top + static_cast<int>(y1 * fy);
    // The size is scaled by itself, not taken from a second mapped corner; a rectangle dragged
    // backwards keeps its negative width or height.
    return CRect(left, top, left + static_cast<int>((x2 - x1) * fx), top + static_cast<int>((y2 - y1) * fy));
}

CRect overlay_click_zoom(const CRect& frame, int width, int height, int x, int y) {
    if (!valid_plot(width, height)) return CRect();
    return frame_around(frame, width, height, x, y, 0.5);
}

CRect overlay_zoom_out(const CRect& frame, int width, int height, int x, int y) {
    if (!valid_plot(width, height)) return CRect();
    return frame_around(frame, width, height, x, y, 2.0);
}

bool zoom_3d(View3D& view, int width, int height, int dx, int dy, bool out) {
    if (out ? view.zoom <= 1 : view.zoom >= kMax3DZoom) return false;
    const double factor = out ? 0.5 : 2.0;
    view.step = factor;
    view.zoom = out ? view.zoom / 2 : view.zoom * 2;
    // The click's distance from the plot's centre, times the factor, is taken off the scaled pan.
    // With width 400, dx 300 and panX 10, zooming in gives 20 - 200 = -180. Both terms are
    // truncated separately.
    view.panX = static_cast<int>(view.panX * factor) + static_cast<int>((dx - width / 2.0) * -factor);
    view.panY = static_cast<int>(view.panY * factor) + static_cast<int>((dy - height / 2.0) * -factor);
    return true;
}

std::optional<Limits> rect_zoom(const Limits& now, int width, int height, int x1, int y1, int x2, int y2,
                                bool square) {
    if (!valid_plot(width, height)) return std::nullopt;
    if (square) make_square(x1, y1, x2, y2);
    const double sx = now.XSpan() / width, sy = now.YSpan() / height;
    // The upper row y1 gives yMax and the lower row y2 gives yMin, so a rectangle whose end is
    // left of or above its start comes out reversed and is refused.
    Limits next{x1 * sx + now.xMin, x2 * sx + now.xMin, now.yMax - y2 * sy, now.yMax - y1 * sy};
    if (!acceptable(now, next)) return std::nullopt;
    return next;
}

std::optional<Limits> click_zoom(const Limits& now, int width, int height, int x, int y) {
    if (!valid_plot(width, height)) return std::nullopt;
    const double xc = x * (now.XSpan() / width) + now.xMin, yc = y_at(now, height, y);
    // A quarter of the span on either side halves it. With X from 0 to 100 over 200 pixels, a
    // click at 50 gives 0 to 50; a click at 0 gives -25 to 25, as nothing holds the result inside
    // the old limits.
    Limits next{xc - now.XSpan() / 4, xc + now.XSpan() / 4, yc - now.YSpan() / 4, yc + now.YSpan() / 4};
    if (!acceptable(now, next)) return std::nullopt;
    return next;
}

std::optional<Limits> zoom_out(const Limits& now, const Limits& initial, int width, int height, int x, int y,
                               bool& snapped) {
    snapped = false;
    if (!valid_plot(width, height)) return std::nullopt;
    const double xc = x * (now.XSpan() / width) + now.xMin, yc = y_at(now, height, y);
    Limits next{xc - now.XSpan(), xc + now.XSpan(), yc - now.YSpan(), yc + now.YSpan()};
    // One side beyond the initial limits is enough to restore both axes. Shown 10 to 40 with a
    // click at 25 would become -5 to 55, which leaves an initial 0 to 100.
    if (!inside(next, initial)) {
        snapped = true;
        return initial;
    }
    if (!(next.xMin < next.xMax) || !(next.yMin < next.yMax)) return std::nullopt;
    return next;
}

namespace {

struct LogAxis {
    double a = 0.0, s = 0.0;  // log10 of the minimum, decades shown
    double value(double x, int width) const { return std::pow(10.0, a + s * x / width); }
};

// A minimum of 0 or below has no logarithm, so such limits give no axis and the callers return
// nothing.
std::optional<LogAxis> log_axis(const Limits& now) {
    if (!(now.xMin > 0.0) || !(now.xMax > now.xMin)) return std::nullopt;
    return LogAxis{std::log10(now.xMin), std::log10(now.xMax) - std::log10(now.xMin)};
}

}  // namespace

std::optional<Limits> log_rect_zoom(const Limits& now, int width, int height, int x1, int y1, int x2, int y2) {
    const auto axis = log_axis(now);
    if (!axis || !valid_plot(width, height)) return std::nullopt;
    const double sy = now.YSpan() / height;
    // Only X is logarithmic; Y is mapped as in rect_zoom. For X from 1 to 1000 over 300 pixels,
    // pixel 100 is 10.
    Limits next{axis->value(x1, width), axis->value(x2, width), now.yMax - y2 * sy, now.yMax - y1 * sy};
    if (!acceptable(now, next)) return std::nullopt;
    return next;
}

std::optional<Limits> log_click_zoom(const Limits& now, int width, int height, int x, int y) {
    const auto axis = log_axis(now);
    if (!axis || !valid_plot(width, height)) return std::nullopt;
    // A zoom by 2 centred on the click: a quarter of the decades either side.
    const double t = std::log10(axis->value(x, width));
    const double yc = y_at(now, height, y);
    Limits next{std::pow(10.0, t - axis->s / 4), std::pow(10.0, t + axis->s / 4), yc - now.YSpan() / 4,
                yc + now.YSpan() / 4};
    // The Y span is only halved, far below the largest factor, so the order of the limits is all
    // that needs testing.
    if (!(next.xMin < next.xMax) || !(next.yMin < next.yMax)) return std::nullopt;
    return next;
}

std::optional<Limits> log_zoom_out(const Limits& now, const Limits& initial, int width, int height, int x, int y,
                                   bool& snapped) {
    snapped = false;
    const auto axis = log_axis(now);
    if (!axis || !valid_plot(width, height)) return std::nullopt;
    // The clicked point keeps its place: the decades on either side double.
    const double t = std::log10(axis->value(x, width));
    const double left = t - axis->a, right = axis->a + axis->s - t;
    const double yc = y_at(now, height, y);
    const double below = yc - now.yMin, above = now.yMax - yc;
    // Unlike zoom_out, this does not centre on the click. Shown 10 to 10000 with a click at 100
    // has 1 decade to the left and 2 to the right, and becomes 1 to 1000000.
    Limits next{std::pow(10.0, t - 2 * left), std::pow(10.0, t + 2 * right), yc - 2 * below, yc + 2 * above};
    if (!inside(next, initial)) {
        snapped = true;
        return initial;
    }
    if (!(next.xMin < next.xMax) || !(next.yMin < next.yMax)) return std::nullopt;
    return next;
}

bool time_scroll_bar(int plotWidth, double shownMin, double shown, double whole, ScrollBar& bar) {
    const int w = plotWidth > 0 ? plotWidth : 1;
    bar.rangeMax = w - 1;
    bool result = true;
    if (shown <= 0.0) {
        bar.page = std::max(1, w - 1);
    } else if (whole / shown <= 0.0) {
        bar.page = w;
        result = false;
    } else {
        // The thumb covers the shown share of the bar less one pixel, and at least 1. For w = 500,
        // shown 10 and whole 100 the page is 49; with shownMin 30 the position is 149.
        bar.page = std::max(1, static_cast<int>(w / (whole / shown) - 1));
    }
    bar.position = whole <= 0.0 ? 1 : std::max(1, static_cast<int>(shownMin / whole * (w - 1)));
    return result;
}

double time_scroll_shift(const TimeRange& range, const ScrollBar& bar, ScrollRequest request, int trackTo,
                         int& newPosition) {
    const double shown = range.shownMax - range.shownMin;
    newPosition = bar.position;
    // A plot one pixel wide ends up here: time_scroll_bar gives it range 0 but position 1.
    if (bar.position < 0 || bar.position > bar.rangeMax) return 0.0;
    // The shift here is negative. One that would pass the start is cut to just reach it, with the
    // thumb at 0: shown 5 to 15 of 0 to 100, a page left returns -5 instead of -10.
    auto left = [&](double shift, int step) {
        if (range.shownMin + shift < range.fullMin) {
            newPosition = 0;
            return range.fullMin - range.shownMin;
        }
        newPosition = std::max(0, bar.position - step);
        return shift;
    };
    auto right = [&](double shift, int step) {
        if (range.shownMax + shift > range.fullMax) {
            newPosition = bar.rangeMax;
            return range.fullMax - range.shownMax;
        }
        newPosition = std::min(bar.rangeMax, bar.position + step);
        return shift;
    };
    switch (request) {
    // The step is an integer division, so with a page below 10 the time moves while the thumb
    // stays.
    case ScrollRequest::lineLeft: return left(-shown / 10, bar.page / 10);
    case ScrollRequest::lineRight: return right(shown / 10, bar.page / 10);
    case ScrollRequest::pageLeft: return left(-shown, bar.page);
    case ScrollRequest::pageRight: return right(shown, bar.page);
    case ScrollRequest::thumbTrack: {
        if (trackTo > bar.position) {
            // The thumb's own length counts as used, so the remaining time is spread over the free
            // pixels. With rangeMax 499, page 49 and position 150 the room is 300; 60 units left
            // make 0.2 per pixel, and tracking to 200 shifts by 10.
            const int room = bar.rangeMax - bar.page - bar.position;
            if (room <= 0) return 0.0;  // the thumb cannot move further right
            const double shift = (range.fullMax - range.shownMax) / room * (trackTo - bar.position);
            if (range.shownMax + shift > range.fullMax) {
                newPosition = bar.rangeMax;
                return range.fullMax - range.shownMax;
            }
            newPosition = trackTo;
            return shift;
        }
        if (trackTo < bar.position) {
            const int room = bar.position;  // from the range minimum 0
            if (room <= 0) return 0.0;
            // To the left the thumb has as many pixels as its position, and they share the time
            // before shownMin.
            const double shift = -(range.shownMin - range.fullMin) / room * (bar.position - trackTo);
            if (range.shownMin + shift < range.fullMin) {
                newPosition = 0;
                return range.fullMin - range.shownMin;
            }
            newPosition = trackTo;
            return shift;
        }
        return 0.0;
    }
    case ScrollRequest::other: return 0.0;
    }
    return 0.0;
}

}  // namespace shell::zoom
