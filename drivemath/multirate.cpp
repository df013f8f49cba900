// drivemath/multirate.cpp
// One frequency response from records taken at several sampling rates: an
// ARX model per rate, each giving the band it resolves best, joined without
// a step at the seams.
#include "drivemath/multirate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "drivemath/arx.h"
#include "drivemath/entry.h"
#include "drivemath/frequency_response.h"
#include "drivemath/matrix_ops.h"
#include "drivemath/polynomial.h"
#include "drivemath/resonance.h"

namespace drivemath {
namespace {

// Fits an ARX model to each record or its decimated copies, evaluates it on a shared logarithmic
// frequency grid, and assembles one gain and one phase row from the bands. Stages run from the
// fastest record to the slowest and write into the same rows; a position passed along in upper
// tells each stage where to join the band before it. Positions count the two header entries of a
// flat row, so n grid points occupy 2 to n + 1. One export skips this chain and cross-fades two
// models instead.
constexpr double kPi = std::numbers::pi;
constexpr double kGridBottom = 0.6283185307179586;  // 0.1 Hz
constexpr double kGridTop = 28274.33388230814;      // 4.5 kHz
constexpr int kMinimumGrid = 100;
// Number of steps in the fade; counting both ends it touches 18 points.
constexpr int kJoinFade = 17;

// Order-9 decimation filters, unit gain at 0 Hz, stop band from half and from
// a quarter of the Nyquist frequency.
constexpr double kHalfBandNum[12] = {1, 10, 0.06388035137460547, 0.23814118068078,
                                     0.562954194884894, 0.9393575861862309, 1.201023978823344,
                                     1.201023978823344, 0.9393575861862308, 0.5629541948848938,
                                     0.2381411806807799, 0.0638803513746055};
constexpr double kHalfBandDen[12] = {1, 10, 1.0, 0.3667818396734032, 1.730404339894681,
                                     0.8289441920493976, 1.10782262519842, 0.5240220920608725,
                                     0.3117247523194038, 0.10764050412096, 0.0293145668531253,
                                     0.004059671729453054};
// Like the half-band pair, these start with a 1 x 10 header, so decimated can pass them to
// filter_signal as flat rows.
constexpr double kQuarterBandNum[12] = {
    1, 10, 0.01753612879900239, -0.03686062014119632, 0.06190274773002449,
    -0.04612963561577853, 0.02546943187491495, 0.02546943187491525, -0.04612963561577865,
    0.06190274773002446, -0.03686062014119625, 0.01753612879900237};
constexpr double kQuarterBandDen[12] = {
    1, 10, 1.0, -4.395419422645628, 9.363597257369648, -12.23741508739068, 10.71838208953734,
    -6.461808099268053, 2.673596435140873, -0.7268821144923496, 0.118158395677533,
    -0.008373348634751258};

// Leading grid points below a frequency.
int count_below(const double* grid, int n, double w) {
    // Relies on a grid in ascending order. For a count c, flat position c + 1 is the last point
    // below w and c + 2 the first at or above it.
    int c = 0;
    while (c < n && grid[2 + c] < w) {
        ++c;
    }
    return c;
}

// Writes the estimate into positions from .. to of the output rows, inside the grid.
int copy_band(double* gain, double* phase, const BandEstimate& e, int from, int to, int n) {
    // Clamping lets callers pass ranges that run past either end of the grid; a range that ends up
    // empty writes nothing and succeeds.
    from = std::max(from, 2);
    to = std::min(to, n + 1);
    for (int k = from; k <= to; ++k) {
        const double g = e.gain.re(std::int64_t(k - 2));
        const double p = e.phase.re(std::int64_t(k - 2));
        // Just the points being written are tested, so an estimate may be non-finite outside its
        // band. Points before the bad one have already been stored.
        if (!std::isfinite(g) || !std::isfinite(p)) {
            return DRIVEMATH_NO_RESULT;
        }
        gain[k] = g;
        phase[k] = p;
    }
    return DRIVEMATH_OK;
}

// A slower band joined under a faster one that ends at position upper: the new
// band ramps up to half the mismatch, and the 18 points above fade toward it.
int join_band(double* gain, double* phase, const BandEstimate& e, int lower, int upper, int n) {
    // The mismatch is read at upper - 1 and upper, and both must be data positions, not header
    // entries.
    if (upper < 3 || upper > n + 1) {
        return DRIVEMATH_SIZE;
    }
    const int m = upper - lower;
    // The ramp below divides by the band width.
    if (m == 0) {
        return DRIVEMATH_NO_RESULT;
    }
    double dg = 0.0, dp = 0.0;
    // Mean difference of old minus new over the two topmost shared points. It has to be taken
    // before the loop below overwrites those positions.
    for (int k = upper - 1; k <= upper; ++k) {
        dg += gain[k] - e.gain.re(std::int64_t(k - 2));
        dp += phase[k] - e.phase.re(std::int64_t(k - 2));
    }
    dg *= 0.5;
    dp *= 0.5;
    for (int j = 0; j <= m; ++j) {
        const int k = lower + j;
        if (k < 2 || k > n + 1) {
            continue;
        }
        // With dg = 2 dB, lower = 10 and upper = 20, the new band is raised by 0 at position 10,
        // 0.5 at 15 and 1 at 20. The fade below lowers the faster band by that same 1 dB at
        // position 21.
        const double g = e.gain.re(std::int64_t(k - 2)) + j * (dg / 2.0) / m;
        const double p = e.phase.re(std::int64_t(k - 2)) + j * (dp / 2.0) / m;
        if (!std::isfinite(g) || !std::isfinite(p)) {
            return DRIVEMATH_NO_RESULT;
        }
        gain[k] = g;
        phase[k] = p;
    }
    for (int j = 0; j <= kJoinFade; ++j) {
        // Runs downward from upper + 18, where nothing is subtracted, to upper + 1, where the full
        // half mismatch is. Positions past the grid are skipped without changing the slope for the
        // rest.
        const int k = upper + kJoinFade + 1 - j;
        if (k > n + 1) {
            continue;
        }
        gain[k] -= j * (dg / 2.0) / kJoinFade;
        phase[k] -= j * (dp / 2.0) / kJoinFade;
    }
    return DRIVEMATH_OK;
}

// Holds borrowed pointers; the rows must outlive the stage calls, and successive stages must
// receive the same gain and phase rows because a join reads what the stage before wrote.
struct Chain {
    double* gain;   // flat rows of the result, header included
    double* phase;
    const double* grid;
    int n;          // grid points
};

// Up to three stages over one record pair: full, half and quarter rate.
int multirate_response(const Chain& c, const double* input, const double* output,
                       const int* orders, int* upper, double t, int type, bool current_loop) {
    // Type 0 starts the rows, type 1 joins under an existing band, and type 2 joins as well but
    // stops after the half-rate model, which then runs to the bottom of the grid.
    if (type < 0 || type > 2) {
        return DRIVEMATH_PARAMETER;
    }
    if (!(t > 0.0)) {
        return DRIVEMATH_PARAMETER;
    }
    // Band edges at 1/16, 1/32 and 1/48 of the sampling rate: for t = 1/9000 s that is 562.5,
    // 281.25 and 187.5 Hz.
    const int c1 = count_below(c.grid, c.n, kPi / (8.0 * t));
    const int c2 = count_below(c.grid, c.n, kPi / (16.0 * t));
    const int c3 = count_below(c.grid, c.n, kPi / (24.0 * t));
    // Read before it is replaced: this call joins at the incoming position, and the next, slower
    // record joins at c3 - 1. The last type leaves it alone.
    const int p = *upper;
    if (type != 2) {
        *upper = c3 - 1;
    }
    BandEstimate e;
    // Entries 2, 3 and 4 of orders belong to the full, half and quarter rate; the first two are
    // not read here.
    if (const int status = estimate_band(e, c.grid, input, output, orders[2], t, 0.25 / t);
        status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = type == 0 ? copy_band(c.gain, c.phase, e, c1, p, c.n)
                                     : join_band(c.gain, c.phase, e, c1, p, c.n);
        status != DRIVEMATH_OK) {
        return status;
    }
    Matrix in2, out2;
    // Both decimations start from the full-rate record, so the quarter-rate signal is filtered
    // once and not on top of the half-rate one.
    if (const int status = decimated(in2, input, 2); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = decimated(out2, output, 2); status != DRIVEMATH_OK) {
        return status;
    }
    // Period and limit scale together: the limit stays at a quarter of the decimated sampling
    // rate.
    if (const int status =
            estimate_band(e, c.grid, in2.data(), out2.data(), orders[3], 2.0 * t, 0.125 / t);
        status != DRIVEMATH_OK) {
        return status;
    }
    // Ends at c1 - 1, directly below the full-rate band, so the two ranges neither overlap nor
    // leave a hole.
    if (const int status = copy_band(c.gain, c.phase, e, type == 2 ? 2 : c2, c1 - 1, c.n);
        status != DRIVEMATH_OK || type == 2) {
        return status;
    }
    Matrix in4, out4;
    if (const int status = decimated(in4, input, 4); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = decimated(out4, output, 4); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status =
            estimate_band(e, c.grid, in4.data(), out4.data(), orders[4], 4.0 * t, 0.0625 / t);
        status != DRIVEMATH_OK) {
        return status;
    }
    // Starting at c3 - 2 fills the two positions, c3 - 2 and c3 - 1, that the next record's join
    // compares. A current loop goes down to the first point instead, so its rows are complete even
    // if no slower record follows.
    return copy_band(c.gain, c.phase, e, current_loop ? 2 : c3 - 2, c2 - 1, c.n);
}

// The point count comes from the grid's own header. The caller's gain and phase buffers need room
// for that many values plus the header copied here.
int fr_export(double* gain, double* phase, const double* grid, const double* input,
              const double* output, const int* orders, int* upper, double t, int type,
              bool current_loop) {
    Dims d;
    if (const int status = get_dims(grid, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (d.complex || d.rows != 1) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    gain[0] = phase[0] = grid[0];
    gain[1] = phase[1] = grid[1];
    return multirate_response({gain, phase, grid, d.cols}, input, output, orders, upper, t, type,
                              current_loop);
}

// Both arrays list the three inputs first and then the three outputs, so entries i and i + 3 form
// a pair.
int check_records(const double* const records[6], const int lengths[6]) {
    for (int i = 0; i < 6; ++i) {
        if (const int status = check_record(records[i], lengths[i]); status != DRIVEMATH_OK) {
            return status;
        }
    }
    return DRIVEMATH_OK;
}

int mode_digits(int mode, int max_ones, int max_tens, int& ones, int& tens) {
    if (mode < 0) {
        return DRIVEMATH_PARAMETER;
    }
    // Mode 21 gives ones = 1 and tens = 2. Hundreds and above are ignored, so 121 reads the same.
    ones = mode % 10;
    tens = (mode / 10) % 10;
    return ones > max_ones || tens > max_tens ? DRIVEMATH_PARAMETER : DRIVEMATH_OK;
}

// Closed loop: the excitation itself; open loop: the loop error x - y.
int loop_input(Matrix& out, const double* x, const double* y, bool open_loop) {
    return open_loop ? sub_matrices(out, x, y) : copy_matrix(out, x);
}

void crossover(const Matrix& result, int n, double level, int fallback, double* frequency,
               double* phase_plus_180) {
    *frequency = 0.0;
    *phase_plus_180 = 0.0;
    // The matrix data is read as a flat row here: positions 2 to n + 1 cover its first row, the
    // gain.
    const int k = last_crossing(result.data(), n, level);
    if (k != 0) {
        *frequency = result.re(2, k - 2);
    }
    // Without a crossing the frequency stays 0, but the phase may still be taken at the fallback
    // position. A fallback of 0, or one past the grid, leaves both at 0. A phase of -135 degrees
    // is reported as 45.
    const int at = k != 0 ? k : fallback;
    if (at >= 2 && at <= n + 1) {
        *phase_plus_180 = result.re(1, at - 2) + 180.0;
    }
}

}  // namespace

// One band model from start to finish: ARX fit, discrete frequency response over the whole grid,
// phase correction. The caller picks the part of the grid it wants. The result is assigned at the
// very end, so a failure leaves out as it was.
int estimate_band(BandEstimate& out, const double* grid, const double* input,
                  const double* output, int order, double t, double limit_hz) {
    Matrix model;
    // The output record goes before the input; the fitted model comes back as two rows, numerator
    // then denominator.
    if (const int status = arx_model(model, output, input, order, order); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix tf[2];
    if (const int status = split_rows(model.data(), 2, tf); status != DRIVEMATH_OK) {
        return status;
    }
    Dims dg;
    if (const int status = get_dims(grid, dg); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix w = Matrix::copy_of(View(grid, dg));
    Matrix response;
    if (const int status = discrete_bode(response, tf[0].data(), tf[1].data(), w.data(), t);
        status != DRIVEMATH_OK) {
        return status;
    }
    Matrix rows[3];
    if (const int status = split_rows(response.data(), 3, rows); status != DRIVEMATH_OK) {
        return status;
    }
    // Works on the split rows themselves and so has to run before they are moved into the result.
    if (const int status =
            correct_resonance_phase(rows[0].data(), rows[1].data(), rows[2].data(), limit_hz);
        status != DRIVEMATH_OK) {
        return status;
    }
    out.gain = std::move(rows[0]);
    out.phase = std::move(rows[1]);
    return DRIVEMATH_OK;
}

// Low-pass filters the record, then keeps every step-th sample; dropping samples first would fold
// high frequencies into the band. Any step other than 2 gets the quarter-band filter, so the steps
// that fit are 2 and 4.
int decimated(Matrix& out, const double* record, int step) {
    const double* num = step == 2 ? kHalfBandNum : kQuarterBandNum;
    const double* den = step == 2 ? kHalfBandDen : kQuarterBandDen;
    Matrix filtered;
    if (const int status = filter_signal(filtered, num, den, record); status != DRIVEMATH_OK) {
        return status;
    }
    // Integer division drops an incomplete last group: 1024 samples at step 4 leave 256.
    const int n = filtered.cols() / step;
    out = Matrix(1, n, false);
    for (int k = 0; k < n; ++k) {
        out.re(std::int64_t(k)) = filtered.re(std::int64_t(k) * step);
    }
    return DRIVEMATH_OK;
}

// Stacks gain, phase and frequency as rows 0, 1 and 2, the layout crossover reads. Gain and phase
// must have at least as many values as the grid.
Matrix response_of(const Matrix& gain, const Matrix& phase, const Matrix& grid) {
    const int n = grid.cols();
    Matrix out(3, n, false);
    for (int k = 0; k < n; ++k) {
        out.re(0, k) = gain.re(std::int64_t(k));
        out.re(1, k) = phase.re(std::int64_t(k));
        out.re(2, k) = grid.re(std::int64_t(k));
    }
    return out;
}

// Both limits are in rad/s and go in as base-10 exponents, which is what logspace_row is given
// here.
int measurement_grid(Matrix& out, double top, int n) {
    return logspace_row(out, std::log10(kGridBottom), std::log10(top), n);
}

int check_record(const double* record, int length) {
    Dims d;
    if (const int status = get_dims(record, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (d.complex) {
        return DRIVEMATH_COMPLEX;
    }
    // A length of 0 accepts either standard size, 512 or 1024; any other value must match exactly.
    const bool fits = length != 0 ? d.cols == length : (d.cols == 512 || d.cols == 1024);
    return d.rows == 1 && fits ? DRIVEMATH_OK : DRIVEMATH_SIZE;
}

// Finds the highest position where the gain falls from above the level to it or below, or 0 if
// there is none. Gains 2, -1, 1, -2 at positions 2 to 5 with level 0 cross at 3 and 5, and 5 is
// returned. The search starts at 3 because each test needs the point before.
int last_crossing(const double* result, int n, double level) {
    int found = 0;
    for (int k = 3; k <= n + 1; ++k) {
        if (result[k - 1] > level && result[k] <= level) {
            found = k;
        }
    }
    return found;
}

}  // namespace drivemath

using namespace drivemath;

// One stage per call. The caller keeps gain, phase and upper between calls and goes through types
// 0, 1, 2 from the fastest record to the slowest; for type 0, upper must hold the top position to
// fill.
int32_t QzMx_FR(FlatMatrix* gain, FlatMatrix* phase, const FlatMatrix* grid,
                const FlatMatrix* input, const FlatMatrix* output, const int32_t* orders,
                int32_t* upper, int32_t /*n*/, double t, int32_t type) {
    return guarded([&] { return fr_export(gain, phase, grid, input, output, orders, upper, t,
                                          type, false); });
}

// Same calling order as QzMx_FR, but types 0 and 1 also fill the rows down to the lowest grid
// point, so the sequence may end after any of them.
int32_t QzMx_FR_iloop(FlatMatrix* gain, FlatMatrix* phase, const FlatMatrix* grid,
                      const FlatMatrix* input, const FlatMatrix* output, const int32_t* orders,
                      int32_t* upper, int32_t /*n*/, double t, int32_t type) {
    return guarded([&] { return fr_export(gain, phase, grid, input, output, orders, upper, t,
                                          type, true); });
}

// Runs the three-record chain in one call, at fixed sampling periods and model orders, then picks
// the main resonance from the assembled response.
int32_t QzMx_FRS(FlatMatrix* result, double* resonance, double* anti_resonance,
                 const FlatMatrix* x1, const FlatMatrix* x2, const FlatMatrix* x3,
                 const FlatMatrix* y1, const FlatMatrix* y2, const FlatMatrix* y3, int32_t d) {
    return guarded([&] {
        const double* const records[6] = {x1, x2, x3, y1, y2, y3};
        const int lengths[6] = {512, 1024, 1024, 512, 1024, 1024};
        if (const int status = check_records(records, lengths); status != DRIVEMATH_OK) {
            return status;
        }
        if (d < kMinimumGrid) {
            return int(DRIVEMATH_TOO_FEW_POINTS);
        }
        Matrix grid;
        if (const int status = measurement_grid(grid, 28274.333885135573, d);
            status != DRIVEMATH_OK) {
            return status;
        }
        Matrix in[3];
        for (int i = 0; i < 3; ++i) {
            if (const int status = remove_mean(in[i], records[i]); status != DRIVEMATH_OK) {
                return status;
            }
        }
        Matrix gain(1, d, false), phase(1, d, false);
        const Chain chain{gain.data(), phase.data(), grid.data(), d};
        // The last flat position, so the first stage fills up to the top of the grid.
        int upper = d + 1;
        const int fast[5] = {1, 3, 25, 40, 35};
        const int middle[5] = {1, 3, 30, 30, 30};
        // The final 0 is not used: the slow record runs as type 2, which returns before the
        // quarter-rate model.
        const int slow[5] = {1, 2, 30, 25, 0};
        const struct {
            const Matrix& x;
            const double* y;
            const int* orders;
            double t;
            int type;
        } calls[3] = {{in[2], y3, fast, 1.0 / 9000.0, 0},
                      {in[1], y2, middle, 8.0 / 9000.0, 1},
                      {in[0], y1, slow, 64.0 / 9000.0, 2}};
        // Fastest first, as each join reads points the previous call wrote. The middle record,
        // sampled at 1125 Hz, joins just under 187.5 Hz, and its full-rate band reaches down to
        // about 70.3 Hz.
        for (const auto& call : calls) {
            if (const int status = multirate_response(chain, call.x.data(), call.y, call.orders,
                                                      &upper, call.t, call.type, false);
                status != DRIVEMATH_OK) {
                return status;
            }
        }
        const Matrix response = response_of(gain, phase, grid);
        if (const int status = write_result(response, result); status != DRIVEMATH_OK) {
            return status;
        }
        double wr = 0.0, wa = 0.0;
        // The response has been written by now, and both frequencies are stored whatever this
        // status is, so a failed selection still delivers the curve.
        const int status = select_main_resonance(wr, wa, response.data());
        *resonance = wr;
        *anti_resonance = wa;
        return status;
    });
}

// The ones digit of mode selects closed or open loop and the tens digit how many records to chain.
// All six records are checked even when fewer are used.
int32_t QzMx_FRS_iloop(FlatMatrix* result, double* crossover_frequency, double* phase_plus_180,
                       const FlatMatrix* x1, const FlatMatrix* x2, const FlatMatrix* x3,
                       const FlatMatrix* y1, const FlatMatrix* y2, const FlatMatrix* y3,
                       double t, int32_t mode, int32_t g) {
    return guarded([&] {
        const double* const records[6] = {x1, x2, x3, y1, y2, y3};
        const int lengths[6] = {512, 1024, 1024, 512, 1024, 1024};
        if (const int status = check_records(records, lengths); status != DRIVEMATH_OK) {
            return status;
        }
        int ones = 0, tens = 0;
        if (!(t > 0.0)) {
            return int(DRIVEMATH_PARAMETER);
        }
        if (const int status = mode_digits(mode, 1, 3, ones, tens); status != DRIVEMATH_OK) {
            return status;
        }
        if (g < kMinimumGrid) {
            return int(DRIVEMATH_TOO_FEW_POINTS);
        }
        Matrix grid;
        // The grid ends at the Nyquist frequency of the fastest record or at 4.5 kHz, whichever is
        // lower: t = 0.2 ms gives 15708 rad/s, while t = 0.1 ms is cut to the fixed top.
        if (const int status = measurement_grid(grid, std::min(kPi / t, kGridTop), g);
            status != DRIVEMATH_OK) {
            return status;
        }
        Matrix in[3];
        for (int i = 0; i < 3; ++i) {
            if (const int status = loop_input(in[i], records[i], records[i + 3], ones == 1);
                status != DRIVEMATH_OK) {
                return status;
            }
        }
        Matrix gain(1, g, false), phase(1, g, false);
        const Chain chain{gain.data(), phase.data(), grid.data(), g};
        int upper = g + 1;
        const int orders[5] = {1, 3, 7, 7, 7};
        // Tens digits 0 and 1 both mean a single stage.
        const int stages = tens >= 3 ? 3 : tens == 2 ? 2 : 1;
        for (int s = 0; s < stages; ++s) {
            // Stage s takes records x3, x2, x1 in turn, each sampled 8 times slower than the one
            // before, and s itself serves as the stage type.
            const double period = s == 0 ? t : s == 1 ? 8.0 * t : 64.0 * t;
            if (const int status = multirate_response(chain, in[2 - s].data(), records[5 - s],
                                                      orders, &upper, period, s, true);
                status != DRIVEMATH_OK) {
                return status;
            }
        }
        const Matrix response = response_of(gain, phase, grid);
        if (const int status = write_result(response, result); status != DRIVEMATH_OK) {
            return status;
        }
        // Closed loop looks for the -3 dB bandwidth, open loop for the 0 dB crossover. With no
        // fallback, both outputs are 0 when the gain does not cross.
        crossover(response, g, ones == 0 ? -3.0 : 0.0, 0, crossover_frequency, phase_plus_180);
        return int(DRIVEMATH_OK);
    });
}

// Uses two models, one at period 8t and one at t, and blends them by weights instead of joining
// bands. The records x1 and y1 must have the right shape but take no further part.
int32_t Wq4_Qvl_FRS_iloop(FlatMatrix* result, double* crossover_frequency,
                          double* phase_plus_180, const FlatMatrix* x1, const FlatMatrix* x2,
                          const FlatMatrix* x3, const FlatMatrix* y1, const FlatMatrix* y2,
                          const FlatMatrix* y3, double t, int32_t mode, int32_t count) {
    return guarded([&] {
        for (const double* r : {x3, x2, x1, y3, y2, y1}) {
            Dims d;
            int shape = 0;
            if (const int status = get_shape(r, d, shape); status != DRIVEMATH_OK) {
                return status;
            }
            if (shape != kRowVector) {
                return int(DRIVEMATH_SHAPE_CLASS);
            }
            if (d.cols != 256) {
                return int(DRIVEMATH_SIZE);
            }
        }
        if (count < kMinimumGrid) {
            return int(DRIVEMATH_TOO_FEW_POINTS);
        }
        int ones = 0, tens = 0;
        if (!(t > 0.0)) {
            return int(DRIVEMATH_PARAMETER);
        }
        // A tens digit other than 0 is refused, as there is no stage count to choose here.
        if (const int status = mode_digits(mode, 1, 0, ones, tens); status != DRIVEMATH_OK) {
            return status;
        }
        Matrix slow_in, fast_in;
        if (const int status = loop_input(slow_in, x2, y2, ones == 1); status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = loop_input(fast_in, x3, y3, ones == 1); status != DRIVEMATH_OK) {
            return status;
        }
        Matrix slow_model, fast_model;
        if (const int status = arx_model(slow_model, y2, slow_in.data(), 7, 7);
            status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = arx_model(fast_model, y3, fast_in.data(), 7, 7);
            status != DRIVEMATH_OK) {
            return status;
        }
        Matrix grid;
        if (const int status = measurement_grid(grid, 14137.16694115407, count);
            status != DRIVEMATH_OK) {
            return status;
        }
        // The Nyquist frequency of the slow record in rad/s; its model is given just the grid
        // points below that.
        const double h = kPi / (8.0 * t);
        const int f = count_below(grid.data(), count, h);
        Matrix slow_w(1, count, false);
        for (int k = 0; k < f; ++k) {
            slow_w.re(std::int64_t(k)) = grid.re(std::int64_t(k));
        }
        Matrix slow_tf[2], fast_tf[2], slow, fast;
        Matrix fast_w = grid;
        if (const int status = split_rows(slow_model.data(), 2, slow_tf); status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = split_rows(fast_model.data(), 2, fast_tf); status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = discrete_bode(slow, slow_tf[0].data(), slow_tf[1].data(),
                                             slow_w.data(), 8.0 * t);
            status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status =
                discrete_bode(fast, fast_tf[0].data(), fast_tf[1].data(), fast_w.data(), t);
            status != DRIVEMATH_OK) {
            return status;
        }
        const double v = kPi / (32.0 * t), w_top = kPi / (16.0 * t);
        // The weights of the two models add up to 1 at each frequency. For t = 0.1 ms the blend
        // runs from about 982 to 1963 rad/s, and halfway, near 1473, both are 0.5. Its upper end
        // is half the slow record's Nyquist frequency, so the slow model is out well before its
        // own limit.
        auto fast_weight = [&](double w) {
            if (w == 0.0 || w >= w_top) return 1.0;
            return w < v ? 0.0 : (w - v) / (w_top - v);
        };
        auto slow_weight = [&](double w) {
            // A frequency of 0 stands for a point the slow model was not asked about and gives it
            // no weight; fast_weight answers 1 in the same case.
            if (w == 0.0 || w >= w_top) return 0.0;
            return w < v ? 1.0 : (w_top - w) / (w_top - v);
        };
        Matrix response(3, count, false);
        for (int k = 0; k < count; ++k) {
            const double ws = slow_weight(slow.re(2, k));
            const double wf = fast_weight(grid.re(std::int64_t(k)));
            // A model without weight at a point adds nothing there, whatever its value.
            double gain = 0.0, phase = 0.0;
            if (ws != 0.0) {
                gain += slow.re(0, k) * ws;
                phase += slow.re(1, k) * ws;
            }
            if (wf != 0.0) {
                gain += fast.re(0, k) * wf;
                phase += fast.re(1, k) * wf;
            }
            response.re(0, k) = gain;
            response.re(1, k) = phase;
            response.re(2, k) = grid.re(std::int64_t(k));
        }
        if (const int status = write_result(response, result); status != DRIVEMATH_OK) {
            return status;
        }
        // If the gain does not cross the level, the phase is taken at the first grid point at or
        // above the slow record's Nyquist frequency and the crossover frequency stays 0. Should
        // the whole grid lie below it, f + 2 is past the end and the phase stays 0 too.
        crossover(response, count, ones == 0 ? -3.0 : 0.0, f + 2, crossover_frequency,
                  phase_plus_180);
        return int(DRIVEMATH_OK);
    });
}
