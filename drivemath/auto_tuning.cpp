// drivemath/auto_tuning.cpp
// Loop gains for automatic tuning: the closed formulas, the amplifier's own
// fixed-point version of them, and the cost map over a grid of gain pairs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/gain_tables.h"

namespace drivemath {
namespace {

// Computes loop gains for a tuning level in two ways and scores a grid of gain pairs. atu_gain
// works in floating point, while atu_gain_amp uses integer table products and shifts. Both write a
// one-row matrix straight into the caller's buffer: two size values, then the gains, so it needs
// room for eight and six doubles. gain_search adds four weighted score maps, overrides masked
// cells and blends each cell with its neighbours. Its later steps index without further checks and
// rely on check_maps having found one common grid size.
constexpr int kStatusBadTuningArgument = 108;
constexpr int kLevels = 32;

constexpr double kLevelBase[kLevels] = {
    10,    11.3,  12.7,  14.3,  16.1,  18.1,  20.4,  24,    25.9,  29.2,  32.9,
    37,    41.7,  47,    52.9,  59.6,  67.1,  75.6,  85.2,  95.9,  108,   121.7,
    137.1, 154.4, 173.9, 195.9, 220.6, 248.5, 279.9, 315.3, 355.1, 400};
// One value serves four neighbouring levels: levels 1 to 4 use the first, level 5 starts the
// second.
constexpr double kGroupValue[kLevels / 4] = {14.3, 24, 37, 59.6, 67.1, 108, 173.9, 279.9};

// The amplifier's level table: the base values in 1/64 steps (level 8 as 23.0).
constexpr std::uint16_t kLevelTable[kLevels] = {
    640,  723,  812,  915,  1030, 1158, 1305,  1472,  1657,  1868,  2105,
    2368, 2668, 3008, 3385, 3814, 4294, 4838,  5452,  6137,  6912,  7788,
    8774, 9881, 11129, 12537, 14118, 15904, 17913, 20179, 22726, 25600};

// At ten steps per unit, this cap gives the last index used in the ratio lookup, 3000.
constexpr double kMaxRatio = 300.0;
constexpr std::int32_t kMaxIntegralGain = 50000;
// Equals four scores at their full 100, so with weights between 0 and 1 no unmasked sum can exceed
// it.
constexpr double kForbidden = 400.0;

struct Grid {
    int rows = 0;
    int cols = 0;
};

// Every map is checked for its shape before the sizes are compared, so the order of the loops
// decides which status a caller gets when several things are wrong. The grid is set only after the
// minimum size has been met.
int check_maps(Grid& grid, const double* const maps[5], const double* weights) {
    for (int i = 0; i < 5; ++i) {
        Dims d;
        int shape = 0;
        if (const int status = get_shape(maps[i], d, shape); status != DRIVEMATH_OK) {
            return status;
        }
        if (shape == kEmpty) {
            return DRIVEMATH_SHAPE_CLASS;
        }
    }
    Dims dw;
    int shape = 0;
    if (const int status = get_shape(weights, dw, shape); status != DRIVEMATH_OK) {
        return status;
    }
    // Four weights belong to the score maps and the fifth to the neighbours in the smoothing.
    if (shape != kRowVector || weights[1] != 5.0) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    for (int i = 0; i < 5; ++i) {
        if (read_count(maps[i][0]) < 3 || read_count(maps[i][1]) < 3) {
            return DRIVEMATH_NOT_SQUARE;
        }
    }
    grid = {read_count(maps[0][0]), read_count(maps[0][1])};
    for (int i = 1; i < 5; ++i) {
        if (read_count(maps[i][0]) != grid.rows || read_count(maps[i][1]) != grid.cols) {
            return DRIVEMATH_NOT_VECTOR;
        }
    }
    return DRIVEMATH_OK;
}

// A score map scaled to 0 .. 100 over its own range, times its weight.
void add_normalised(std::vector<double>& sum, const double* map, double weight) {
    // The first two values are the row and column counts.
    const double* e = map + 2;
    const auto [lo, hi] = std::minmax_element(e, e + sum.size());
    const double mn = *lo, mx = *hi;
    for (std::size_t k = 0; k < sum.size(); ++k) {
        // A flat map adds nothing, which avoids 0 / 0. Values 2, 4 and 6 with weight 0.5 add 0, 25
        // and 50.
        sum[k] += mn == mx ? 0.0 : 100.0 * (e[k] - mn) / (mx - mn) * weight;
    }
}

// A score map against its limit: at or beyond it the full 100, unweighted.
void add_limited(std::vector<double>& sum, const double* map, double weight, double limit) {
    const double* e = map + 2;
    const double mn = *std::min_element(e, e + sum.size());
    // When the minimum equals the limit the division would be by zero. With minimum 2 and limit
    // 10, a cell of 6 scores 50 before weighting. If the minimum is above the limit, every cell
    // takes the early branch below and the scale is unused.
    const double scale = mn == limit ? 0.0 : 100.0 / (limit - mn);
    const double offset = mn == limit ? 0.0 : mn;
    for (std::size_t k = 0; k < sum.size(); ++k) {
        if (e[k] > limit) {
            sum[k] += 100.0;
            continue;
        }
        const double v = (e[k] - offset) * scale;
        sum[k] += v > 100.0 ? 100.0 : v * weight;
    }
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

// The conditions are negated comparisons, so NaN is refused as well. The buffer stays untouched
// whenever a status other than OK is returned.
int32_t atu_gain(FlatMatrix* out, double level, double b, double c) {
    // b / c is the inertia ratio; neither may vanish.
    if (!(b > 0.0) || !(c > 0.0) || !(level >= 1.0) || !(level <= 32.0)) {
        return kStatusBadTuningArgument;
    }
    // A fractional level is cut down, so 5.9 reads the tables as level 5: base 16.1 and group
    // value 24.
    const int n = int(level);
    const double h = kLevelBase[n - 1];
    const double q = kGroupValue[(n - 1) / 4];
    const double m = b / c;
    // For m = 1 the square root is 1, and level 1 gives 10 * 6.03185664 / 3, about 20.1.
    const double o = std::sqrt((0.15 * m + 0.85) / m) * (h * 6.03185664) * (1.0 / 3.0);
    double w = std::pow(q, 0.16844);
    if (level >= 5.0) {
        w *= 1.0 - 0.096856 * (q - 10.0) * (m - 1.0) * std::pow(q, -0.67983) *
                       std::pow(m, -0.98497);
    }
    const double cc = w * o * 1.885;
    // The leading 1 and 6 are the matrix size, one row of six gains.
    const double g[8] = {1, 6, o * (2.0 / 3.0), o, cc, cc * m, 0.8 * o, 1000.0 / (0.8 * o)};
    // Positive inputs can still overflow or underflow in b / c, so every value is tested before
    // any is copied out.
    for (double v : g) {
        if (!std::isfinite(v)) {
            return kStatusBadTuningArgument;
        }
    }
    std::copy(g, g + 8, out);
    return DRIVEMATH_OK;
}

// Unlike atu_gain this accepts a ratio of 0, and an infinite ratio is reduced to the cap. NaN
// fails the negated comparisons.
int32_t atu_gain_amp(FlatMatrix* out, double level, double ratio) {
    if (!(ratio >= 0.0) || !(level >= 1.0) || !(level <= 32.0)) {
        return DRIVEMATH_PARAMETER;
    }
    const double r = std::min(ratio, kMaxRatio);
    const int g = int(level) - 1;
    const auto i = std::size_t(std::floor(10.0 * r));
    // Two lookups: the ratio in tenths selects a step, and the step selects a row of factors. A
    // ratio of 1.5 reads step entry 15.
    const std::uint16_t* row = gain_tables::kFactor[gain_tables::kRatioStep[std::min(i, std::size_t(3000))]];
    const std::int32_t h = kLevelTable[g];
    // The largest product, 65535 * 25600, still fits in 32 signed bits. The shift then drops the
    // fraction.
    const std::int32_t a1 = (std::int32_t(row[0]) * h) >> 16;
    // 683 / 1024 approximates two thirds in integers: 100 gives 68300 >> 10 = 66.
    const std::int32_t a0 = (683 * a1) >> 10;
    // Column 0 holds the factor used above, so the eight level groups start at column 1.
    const std::int32_t a2 = std::min((std::int32_t(row[1 + g / 4]) * h) >> 11, kMaxIntegralGain);
    // Cuts to one decimal, never upwards: a1 = 90 gives 1000 / 72 = 13.88..., stored as 13.8.
    const double a3 = std::floor(1000.0 / (0.1 * (8.0 * a1)) * 10.0) * 0.1;
    const double values[6] = {1, 4, double(a0), double(a1), double(a2), a3};
    std::copy(values, values + 6, out);
    return DRIVEMATH_OK;
}

int32_t gain_search(FlatMatrix* sum_out, FlatMatrix* smoothed_out, const FlatMatrix* s1,
                    const FlatMatrix* s2, const FlatMatrix* s3, const FlatMatrix* s4,
                    const FlatMatrix* mask, const FlatMatrix* weights, double limit) {
    return guarded([&] {
        const double* const maps[5] = {s1, s2, s3, s4, mask};
        Grid grid;
        if (const int status = check_maps(grid, maps, weights); status != DRIVEMATH_OK) {
            return status;
        }
        const double* w = weights + 2;
        const std::size_t count = std::size_t(grid.rows) * std::size_t(grid.cols);
        std::vector<double> sum(count, 0.0);
        add_normalised(sum, s1, w[0]);
        add_normalised(sum, s2, w[1]);
        add_normalised(sum, s3, w[2]);
        add_limited(sum, s4, w[3], limit);
        Matrix total(grid.rows, grid.cols, false);
        for (std::size_t k = 0; k < count; ++k) {
            // The mask replaces the sum and is not added to it, so a good score cannot rescue a
            // masked cell.
            total.re(std::int64_t(k)) = mask[2 + k] != 0.0 ? kForbidden : sum[k];
        }
        Matrix smoothed(grid.rows, grid.cols, false);
        for (int i = 0; i < grid.rows; ++i) {
            for (int j = 0; j < grid.cols; ++j) {
                double neighbours = 0.0;
                int n = 0;
                // Visits the cells around this one and skips those off the grid: 3 at a corner, 5
                // on an edge, 8 inside. The minimum size of 3 x 3 means n is never 0.
                for (int di = -1; di <= 1; ++di) {
                    for (int dj = -1; dj <= 1; ++dj) {
                        const int ii = i + di, jj = j + dj;
                        if ((di != 0 || dj != 0) && ii >= 0 && ii < grid.rows && jj >= 0 &&
                            jj < grid.cols) {
                            // Reads the unsmoothed totals, so the result does not depend on the
                            // order of the cells. A masked neighbour counts with its 400 and, with
                            // a positive weight, raises the cells beside it.
                            neighbours += total.re(ii, jj);
                            ++n;
                        }
                    }
                }
                // A cell of 10 whose neighbours average 20 becomes 20 with a weight of 0.5.
                smoothed.re(i, j) = total.re(i, j) + w[4] * neighbours / double(n);
            }
        }
        return write_results({{total, sum_out}, {smoothed, smoothed_out}});
    });
}
