// plugins/roundness/circle_extraction.cpp
#include "plugins/roundness/circle_extraction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "matwrap/matrix.h"

namespace roundness {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The middle and the half-span of a column of values.
std::pair<double, double> centre_and_half_span(const CMatrix& m, int row, int first, int last) {
    double lo = m[row][first], hi = lo;
    for (int i = first; i <= last; ++i) {
        lo = std::min(lo, m[row][i]);
        hi = std::max(hi, m[row][i]);
    }
    return {(hi + lo) / 2.0, (hi - lo) / 2.0};
}

double angle_between(double a, double b) {
    double d = std::abs(a - b);
    if (d > std::numbers::pi) d = kTwoPi - d;
    return d;
}

// The angle the track turns through from sample first to sample last, each
// step taken the short way round.
double swept_angle(const CMatrix& positions, int first, int last) {
    double swept = 0.0;
    double previous = std::atan2(positions[first][1], positions[first][0]);
    for (int i = first + 1; i <= last; ++i) {
        const double a = std::atan2(positions[i][1], positions[i][0]);
        double step = a - previous;
        if (step > std::numbers::pi) step -= kTwoPi;
        if (step < -std::numbers::pi) step += kTwoPi;
        swept += step;
        previous = a;
    }
    return std::abs(swept);
}

}  // namespace

int FindCircleLimit(const CMatrix& positions, int from, double threshold, bool backwards) {
    const int n = positions.Row();
    if (from < 0 || from >= n) return -1;
    const double a0 = std::atan2(positions[from][1], positions[from][0]);
    for (int i = from;;) {
        i += backwards ? -1 : 1;
        if (i < 0 || i >= n) return -1;
        if (angle_between(std::atan2(positions[i][1], positions[i][0]), a0) > threshold) return i;
    }
}

int ExtractCircle(const CMatrix& raw, CMatrix& circle, double& radius) {
    const int n = raw.Col();
    if (raw.Row() < 3 || n < 2) return kNoCompleteCircle;
    // The track about its rough centre, one row per sample.
    const auto [cx, spanX] = centre_and_half_span(raw, 1, 0, n - 1);
    const auto [cy, spanY] = centre_and_half_span(raw, 2, 0, n - 1);
    CMatrix positions(n, 2);
    for (int i = 0; i < n; ++i) {
        positions[i][0] = raw[1][i] - cx;
        positions[i][1] = raw[2][i] - cy;
    }
    const int start = FindCircleLimit(positions, 0, kCircleLimitAngle, false);
    if (start < 0) return kNoCompleteCircle;
    const int end = FindCircleLimit(positions, n - 1, kCircleLimitAngle, true);
    if (end < 0 || end < start) return kNoCompleteCircle;
    // Limits 135 degrees in from both ends of a single turn keep only part of
    // it: what lies between them must go all the way round.
    if (swept_angle(positions, start, end) < kTwoPi) return kNoCompleteCircle;

    const auto [ccx, rx] = centre_and_half_span(raw, 1, start, end);
    const auto [ccy, ry] = centre_and_half_span(raw, 2, start, end);
    const int rows = end - start + 1;
    circle.ReNew(rows, 3);
    for (int i = 0; i < rows; ++i) {
        circle[i][0] = raw[0][start + i];
        circle[i][1] = raw[1][start + i] - ccx;
        circle[i][2] = raw[2][start + i] - ccy;
    }
    radius = (rx + ry) / 2.0;
    return 0;
}

}  // namespace roundness
