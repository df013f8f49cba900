// drivemath/current_loop.cpp
// The current loop's frequency response from record pairs at T, 2T and 4T,
// joined by its own rule, optionally turned into the open loop.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "drivemath/entry.h"
#include "drivemath/frequency_response.h"
#include "drivemath/multirate.h"

namespace drivemath {
namespace {

// Builds a 3 x f response of gain, phase and frequency over one common grid, starting with the
// fastest record pair over the whole grid. Up to two slower pairs then replace the low end, and
// the leftover mismatch at the seam is spread out on both sides. The stages share the gain and
// phase arrays and a BandRecord, so they must run in order of type 0, 1, 2. The joined curve can
// then be converted from closed to open loop before it is written out and searched for its last
// crossing.
constexpr double kPi = std::numbers::pi;
constexpr double kGridTop = 28274.33388230814;
constexpr double kTransportDelay = 3.3333333333333335e-05;  // 1/30000 s
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Hands the seam from one stage to the next. Positions are flat indices, so the first grid point
// is 2 and the last is n + 1.
struct BandRecord {
    int lower;  // position: the next stage fills up to it
    int upper;  // position: the last one the previous stage filled
};

int estimate_current_loop_band(double* gain, double* phase, const double* grid, int n,
                               const double* input, const double* output, int order,
                               BandRecord& band, double period, int type) {
    if (type < 0 || type > 2) {
        return DRIVEMATH_PARAMETER;
    }
    int c = 0;
    // Counts the leading points below pi / (8 period), which relies on an ascending grid. With a
    // period of 0.0001 the limit is about 3927 rad/s; the stage at twice the period stops at about
    // 1963.
    while (c < n && grid[2 + c] < kPi / (8.0 * period)) {
        ++c;
    }
    // The limit left by the previous stage has to be saved here, because band.lower is overwritten
    // below with the limit for the next one.
    const int o = band.lower;
    const int first = type == 2 ? 2 : c + 2;
    if (type != 2) {
        band.lower = c + 1;
    }
    BandEstimate e;
    if (const int status =
            estimate_band(e, grid, input, output, order, period, 0.25 / period);
        status != DRIVEMATH_OK) {
        return status;
    }
    // Converts a flat position to the estimate's element index, which starts at 0.
    auto estimate = [&](int k, bool of_gain) {
        return (of_gain ? e.gain : e.phase).re(std::int64_t(k - 2));
    };
    if (type == 0) {
        for (int k = 2; k <= std::min(o, n + 1); ++k) {
            gain[k] = estimate(k, true);
            phase[k] = estimate(k, false);
        }
        band.upper = o;
        return DRIVEMATH_OK;
    }
    for (int k = 2; k <= std::min(first - 1, n + 1); ++k) {
        gain[k] = estimate(k, true);
        phase[k] = estimate(k, false);
    }
    // The seam compares positions o and o + 1, so both must lie on the grid. If no point fell
    // below the previous limit, o is 1 and the join is refused.
    if (o < 2 || o + 1 > n + 1) {
        return DRIVEMATH_SIZE;
    }
    // A mismatch of 5 dB or more at the seam counts a quarter, a smaller one half.
    double wg = 0.0, wp = 0.0;
    for (int k = o; k <= o + 1; ++k) {
        const double dg = gain[k] - estimate(k, true);
        const double dp = phase[k] - estimate(k, false);
        // The gain mismatch alone picks the weight, which then applies to the phase as well.
        const double weight = std::fabs(dg) < 5.0 ? 0.5 : 0.25;
        wg += weight * dg;
        wp += weight * dp;
    }
    // Averages the two seam points. Gaps of 4 dB at both give wg = 2, so the sides meet halfway;
    // gaps of 8 dB also give 2, leaving 4 dB between them.
    wg *= 0.5;
    wp *= 0.5;
    const int m = o - first;
    const int q = band.upper - o - 1;
    // A ramp over no interval has no slope.
    if (m == 0 || q == 0) {
        return DRIVEMATH_NO_RESULT;
    }
    // The new estimate gets no correction at first and the full wg at o.
    for (int i = 0; i <= m; ++i) {
        const int k = first + i;
        if (k >= 2 && k <= n + 1) {
            gain[k] = estimate(k, true) + i * wg / m;
            phase[k] = estimate(k, false) + i * wp / m;
        }
    }
    // The older curve is left alone at band.upper and lowered by the full wg at o + 1, so the
    // correction fades out upwards.
    for (int j = 0; j <= q; ++j) {
        const int k = band.upper - j;
        if (k >= 2 && k <= n + 1) {
            gain[k] -= j * wg / q;
            phase[k] -= j * wp / q;
        }
    }
    band.upper = o;
    return DRIVEMATH_OK;
}

// The open loop L = G' / (1 + s G') behind the closed loop G, with the
// transport delay taken out first.
int closed_to_open_loop(Matrix& out, const Matrix& closed, double period, double delay,
                        int sign) {
    // The negated comparisons also reject NaN.
    if (!(period >= 0.0) || !(delay >= 0.0) || sign == 0) {
        return DRIVEMATH_PARAMETER;
    }
    const int n = closed.cols();
    Matrix w(1, n, false);
    for (int k = 0; k < n; ++k) {
        w.re(std::int64_t(k)) = closed.re(2, k);
    }
    double num[3] = {1, 1, 1};
    // As flat matrices these are 1 and the row (1, 0), that is 1/z, a lag of one sample of length
    // delay. At 1000 rad/s, 1/30000 s gives about -1.91 degrees.
    double den[4] = {1, 2, 1, 0};
    Matrix lag;
    if (const int status = discrete_bode(lag, num, den, w.data(), delay); status != DRIVEMATH_OK) {
        return status;
    }
    const double s = sign < 1 ? -1.0 : 1.0;
    out = Matrix(3, n, false);
    for (int k = 0; k < n; ++k) {
        const double magnitude = std::pow(10.0, closed.re(0, k) / 20.0);
        const double phi = closed.re(1, k) * kRadiansPerDegree;
        const double phi_d = lag.re(1, k) * kRadiansPerDegree;
        cplx g;
        // Dividing by a unit phasor removes the lag's phase and leaves the magnitude unchanged.
        if (!complex_div(magnitude * std::cos(phi), magnitude * std::sin(phi), std::cos(phi_d),
                         std::sin(phi_d), g)) {
            return DRIVEMATH_NO_RESULT;
        }
        // With s = -1, G' = 0.5 gives L = 0.5 / 0.5 = 1, or 0 dB.
        const cplx d = 1.0 + s * g;
        cplx l;
        // Where 1 + s G' vanishes the open loop has no value.
        if (!complex_div(g.real(), g.imag(), d.real(), d.imag(), l)) {
            return DRIVEMATH_NO_RESULT;
        }
        out.re(0, k) = 20.0 * std::log10(complex_abs(l.real(), l.imag()));
        out.re(1, k) = complex_arg(l.real(), l.imag()) * kDegreesPerRadian;
        out.re(2, k) = closed.re(2, k);
    }
    double* p = &out.re(1, 0);
    // The first point decides a shift of the whole row by one turn, so the steps between
    // neighbours are unchanged when unwrap_jumps sees them.
    if (p[0] > 180.0) {
        for (int k = 0; k < n; ++k) p[k] -= 360.0;
    }
    if (p[0] < -180.0) {
        for (int k = 0; k < n; ++k) p[k] += 360.0;
    }
    unwrap_jumps(p, n);
    return DRIVEMATH_OK;
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

int32_t Kx7_IloopAnalyzer(FlatMatrix* result, double* crossover_frequency,
                          double* phase_plus_180, const FlatMatrix* x1, const FlatMatrix* x2,
                          const FlatMatrix* x3, const FlatMatrix* y1, const FlatMatrix* y2,
                          const FlatMatrix* y3, double t, int32_t mode, int32_t f) {
    return guarded([&] {
        for (const double* r : {x1, x2, x3, y1, y2, y3}) {
            if (const int status = check_record(r, 0); status != DRIVEMATH_OK) {
                return status;
            }
        }
        // The ones digit of mode selects closed (0) or open loop (1), and the tens digit the
        // number of stages. Mode 21 means open loop from two stages.
        if (!(t > 0.0) || mode < 0 || mode % 10 >= 2 || (mode / 10) % 10 >= 4) {
            return int(DRIVEMATH_PARAMETER);
        }
        const int ones = mode % 10;
        const int tens = (mode / 10) % 10;
        if (f < 100) {
            return int(DRIVEMATH_TOO_FEW_POINTS);
        }
        Matrix grid;
        // The grid ends at pi / t unless kGridTop is lower, which happens for t below about
        // 0.000111.
        if (const int status = measurement_grid(grid, std::min(kPi / t, kGridTop), f);
            status != DRIVEMATH_OK) {
            return status;
        }
        Matrix gain(1, f, false), phase(1, f, false);
        // Starting both limits at the last position makes stage 0 fill the whole grid.
        BandRecord band{f + 1, f + 1};
        const struct {
            const double* x;
            const double* y;
            double period;
        } stages[3] = {{x3, y3, t}, {x2, y2, 2.0 * t}, {x1, y1, 4.0 * t}};
        // Tens digits 0 and 1 both mean the fastest pair alone.
        const int count = tens >= 3 ? 3 : tens == 2 ? 2 : 1;
        for (int s = 0; s < count; ++s) {
            if (const int status = estimate_current_loop_band(
                    gain.data(), phase.data(), grid.data(), f, stages[s].x, stages[s].y, 11,
                    band, stages[s].period, s);
                status != DRIVEMATH_OK) {
                return status;
            }
        }
        Matrix response = response_of(gain, phase, grid);
        if (ones == 1) {
            Matrix open;
            if (const int status = closed_to_open_loop(open, response, t, kTransportDelay, -1);
                status != DRIVEMATH_OK) {
                return status;
            }
            response = std::move(open);
        }
        // Written before the two scalars, so a result that is not finite returns with those still
        // untouched.
        if (const int status = write_result(response, result); status != DRIVEMATH_OK) {
            return status;
        }
        *crossover_frequency = 0.0;
        *phase_plus_180 = 0.0;
        // A position of 0 means no crossing, which leaves both scalars at 0 with a success status.
        // Otherwise k - 2 is the column, and a phase of -120 is reported as 60.
        if (const int k = last_crossing(response.data(), f, ones == 0 ? -3.0 : 0.0); k != 0) {
            *crossover_frequency = response.re(2, k - 2);
            *phase_plus_180 = response.re(1, k - 2) + 180.0;
        }
        return int(DRIVEMATH_OK);
    });
}
