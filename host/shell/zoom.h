// host/shell/zoom.h
#pragma once
#include <optional>

#include "host/model/export.h"
#include "platform/types.h"

// The graph view's zoom and time-scroll arithmetic, free of windows: limits
// in, limits out. Every function refuses (empty result) rather than divide by
// a zero width or span, or leave a span of nothing.
namespace shell::zoom {

struct Limits {
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    double XSpan() const { return xMax - xMin; }
    double YSpan() const { return yMax - yMin; }
};

// A zoom step may narrow the Y span by less than this factor.
constexpr double kMaxZoomFactor = 1024.0;
// A drag shorter than this in both directions counts as a click.
constexpr int kMinRectPixels = 9;

// Points are relative to the plot rectangle's top left; width and height are
// the plot's.
AXIOTUNE_API std::optional<Limits> rect_zoom(const Limits& now, int width, int height, int x1, int y1, int x2,
                                             int y2, bool square);
AXIOTUNE_API std::optional<Limits> click_zoom(const Limits& now, int width, int height, int x, int y);
// Doubles the spans around the click; the initial limits when the result
// would leave them (snapped is then set).
AXIOTUNE_API std::optional<Limits> zoom_out(const Limits& now, const Limits& initial, int width, int height, int x,
                                            int y, bool& snapped);

// A true circle's zoom rectangle made square by its longer side (the end
// corner moves).
AXIOTUNE_API void make_square(int x1, int y1, int& x2, int& y2);

// The overlay frame (annotations, in their own units) follows the zoom of a
// plot of width x height pixels. A rectangle zoom maps the frame by the same
// rectangle; a click halves it around the clicked point, a zoom out doubles
// it there.
AXIOTUNE_API CRect overlay_rect_zoom(const CRect& frame, int width, int height, int x1, int y1, int x2, int y2);
AXIOTUNE_API CRect overlay_click_zoom(const CRect& frame, int width, int height, int x, int y);
AXIOTUNE_API CRect overlay_zoom_out(const CRect& frame, int width, int height, int x, int y);

// A three-dimensional graph zooms its camera, not its limits: by 2 in while
// below the largest zoom, by 2 out while above 1, the pan keeping the
// clicked point (dx, dy from the plot's top left) under the mouse.
constexpr int kMax3DZoom = 1024;
struct View3D {
    int zoom = 1;
    int panX = 0, panY = 0;
    double step = 1.0;
};
// False (and the view unchanged) when the zoom is already at its limit.
AXIOTUNE_API bool zoom_3d(View3D& view, int width, int height, int dx, int dy, bool out);

// The same on a logarithmic X axis (limits above 0).
AXIOTUNE_API std::optional<Limits> log_rect_zoom(const Limits& now, int width, int height, int x1, int y1, int x2,
                                                 int y2);
AXIOTUNE_API std::optional<Limits> log_click_zoom(const Limits& now, int width, int height, int x, int y);
AXIOTUNE_API std::optional<Limits> log_zoom_out(const Limits& now, const Limits& initial, int width, int height,
                                                int x, int y, bool& snapped);

// The time scroll bar over a plot of width w: range 0 .. w - 1.
struct ScrollBar {
    int rangeMax = 0;
    int page = 1;
    int position = 1;
};
// shown = displayed span D, whole = full span F; false when F / D is not
// positive (the bar then gets page w).
AXIOTUNE_API bool time_scroll_bar(int plotWidth, double shownMin, double shown, double whole, ScrollBar& bar);

enum class ScrollRequest { lineLeft, lineRight, pageLeft, pageRight, thumbTrack, other };

struct TimeRange {
    double shownMin = 0.0, shownMax = 0.0, fullMin = 0.0, fullMax = 0.0;
};
// The shift of the shown time range and the new thumb position for one
// scroll request; a shift of 0 means nothing to hand on.
AXIOTUNE_API double time_scroll_shift(const TimeRange& range, const ScrollBar& bar, ScrollRequest request,
                                      int trackTo, int& newPosition);

}  // namespace shell::zoom
