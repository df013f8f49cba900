// plugin_framework/wizard_header.cpp
#include "plugin_framework/wizard_header.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace framework {

namespace {

using platform::gdi::Pixels;

// Paints a square picture pixel by pixel: a rounded gradient tile on white, two axes, a dashed
// target row and a step-response curve. DrawWizardHeader samples the curve into a polyline once,
// then blends these layers in that order for each pixel with mix, and pixel_of packs the colour.
// Smooth edges come from a cover worked out from a distance in pixels. The plot's coordinates are
// fixed and do not scale with the bitmap.
struct Rgb {
    double r, g, b;
};

constexpr Rgb kBanner{255, 255, 255};    // the banner's own white, round the tile
constexpr Rgb kTileTop{42, 93, 143};     // the tile's gradient
constexpr Rgb kTileBottom{23, 58, 94};
constexpr Rgb kAxes{184, 199, 217};
constexpr Rgb kTarget{111, 143, 179};
constexpr Rgb kResponse{255, 176, 0};

constexpr int kTileMargin = 1;
constexpr double kTileCorner = 7.0;
// The plot inside the tile: time runs from kLeft to kRight, the response
// from 0 at kBase to the target at kTargetRow.
constexpr int kLeft = 8;
constexpr int kRight = 42;
constexpr int kBase = 40;
// Rows grow downwards, so the target lies above the base.
constexpr int kTargetRow = 18;
// An under-damped second-order step response, 1 - e^(-at) cos(wt) over t in
// [0, 1]: one clear overshoot, then settling.
constexpr double kDecay = 5.0;
constexpr double kRing = 12.0;
constexpr double kResponseHalfWidth = 1.1;  // pixels either side of the curve
constexpr int kCurveSamples = 160;

Rgb mix(const Rgb& under, const Rgb& over, double cover) {
    // Callers pass covers below 0 and above 1 and rely on this clamp.
    cover = std::clamp(cover, 0.0, 1.0);
    return {under.r + (over.r - under.r) * cover, under.g + (over.g - under.g) * cover,
            under.b + (over.b - under.b) * cover};
}

std::uint32_t pixel_of(const Rgb& c) {
    auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return 0xFF000000u | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// How much of the pixel at (x, y) the rounded tile covers, 0 to 1.
double tile_cover(int side, int x, int y) {
    // Distance runs from the pixel's centre to the tile's inner square, 8 to 40 for a side of 49:
    // at mid-height column 1 is 6.5 away and gets 1, column 0 is 7.5 away and gets 0. std::clamp
    // needs lo <= hi, so a side of at least 17.
    const double lo = kTileMargin + kTileCorner;
    const double hi = side - 1 - kTileMargin - kTileCorner;
    const double cx = std::clamp(x + 0.5, lo, hi);
    const double cy = std::clamp(y + 0.5, lo, hi);
    const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return kTileCorner + 0.5 - distance;
}

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // A segment without length takes t = 0, which avoids a division by zero.
    const double t = length2 > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

bool DrawWizardHeader(CBitmap& header) {
    if (header.pixels() == nullptr) return false;
    Pixels& pixels = *header.pixels();
    const int side = std::min(pixels.width, pixels.height);

    std::vector<std::pair<double, double>> curve;
    for (int i = 0; i <= kCurveSamples; ++i) {
        const double t = static_cast<double>(i) / kCurveSamples;
        // The peak near t = 0.23 is about 1.29, so it lies near row 40 - 1.29 * 22 = 11.6, above
        // the target row.
        const double response = 1.0 - std::exp(-kDecay * t) * std::cos(kRing * t);
        curve.emplace_back(kLeft + t * (kRight - kLeft), kBase - response * (kBase - kTargetRow));
    }

    for (int y = 0; y < pixels.height; ++y) {
        std::uint32_t* row = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            const double shade = static_cast<double>(y) / std::max(side - 1, 1);
            Rgb c = mix(kBanner, mix(kTileTop, kTileBottom, shade), tile_cover(side, x, y));
            // kLeft also serves as the top row of the vertical axis.
            const bool onAxes = (x == kLeft && y >= kLeft && y <= kBase) || (y == kBase && x >= kLeft && x <= kRight);
            if (onAxes) c = mix(c, kAxes, 1.0);
            // Dashes are two pixels on, two off: columns 12 and 13 are drawn, 14 and 15 are not.
            if (y == kTargetRow && x > kLeft && x <= kRight && (x / 2) % 2 == 0) c = mix(c, kTarget, 1.0);
            double nearest = 1e9;
            for (std::size_t i = 1; i < curve.size(); ++i) {
                nearest = std::min(nearest, distance_to_segment(x + 0.5, y + 0.5, curve[i - 1].first,
                                                                curve[i - 1].second, curve[i].first, curve[i].second));
            }
            // Blended last to lie over axes and dashes: full up to 0.6 pixels from the curve, half
            // at 1.1, none from 1.6.
            c = mix(c, kResponse, kResponseHalfWidth + 0.5 - nearest);
            row[x] = pixel_of(c);
        }
    }
    return true;
}

}  // namespace framework
