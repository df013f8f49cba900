// drivemath/frequency_response.cpp
#include "drivemath/frequency_response.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/matrix_ops.h"
#include "drivemath/polynomial.h"

namespace drivemath {
namespace {

// Computes frequency responses as gain in dB, phase in degrees and frequency, and combines or
// crops responses already in that form. The Bode functions turn frequencies into complex points,
// evaluate num / den there and pass the values to bode_result, which converts them and removes
// phase jumps. The synthesis functions go the other way first: they check both triples, rebuild
// complex values from gain and phase, combine them point by point and convert back through
// synthesis_result. The exported functions at the end wrap these steps, building results in local
// matrices before they are written to the caller's arrays.
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// Below 100 Hz a combined response keeps its phase near 0.
constexpr double kSynthesisPhaseLimit = 628.3185307179587;

// A row of complex points: j * w for the continuous exports, the unit circle
// at angle T * w for the discrete ones.
Matrix imaginary_axis(const View& w) {
    Matrix s(1, int(w.count()), true);
    for (std::int64_t k = 0; k < w.count(); ++k) {
        s.set(k, {0.0, w.re(k)});
    }
    return s;
}

Matrix unit_circle(const View& w, double t) {
    Matrix z(1, int(w.count()), true);
    for (std::int64_t k = 0; k < w.count(); ++k) {
        z.set(k, {std::cos(t * w.re(k)), std::sin(t * w.re(k))});
    }
    return z;
}

// The rational function is evaluated at points, while w only supplies the frequency row of the
// result, so the two must have the same length and order. num and den are passed on as writable
// arrays; a caller whose rows must stay unchanged has to hand in copies.
int bode_of(Matrix& out, double* num, double* den, const View& w, Matrix points) {
    Matrix h;
    if (const int status = evaluate_rational(h, num, den, points.data()); status != DRIVEMATH_OK) {
        return status;
    }
    return bode_result(out, h, w);
}

// A copy of a coefficient row, so that the caller's row keeps its leading zeros.
std::vector<double> row_copy(const double* m) {
    const std::int64_t n = std::int64_t(std::abs(read_count(m[0]))) * std::abs(read_count(m[1]));
    // A negative count marks a complex row, which holds a second block of n imaginary parts. The
    // header -1, -3 gives n = 3 and a size of 2 + 6 = 8 doubles. A zero count copies just the
    // header.
    const std::int64_t size = 2 + n * (read_count(m[0]) < 0 || read_count(m[1]) < 0 ? 2 : 1);
    return std::vector<double>(m, m + size);
}

// The Bode result at n points from 10^a to 10^b rad/s. The caller's
// coefficient rows are left as they are: the evaluation works on copies.
template <class Points>
int bode_on_band(Matrix& out, const double* num, const double* den, double a, double b, int n,
                 Points points) {
    Matrix w;
    if (const int status = logspace_row(w, a, b, n); status != DRIVEMATH_OK) {
        return status;
    }
    // A large exponent overflows when raised: 10^400 is infinite as a double. Such a band is
    // refused before anything is evaluated.
    if (!w.all_finite()) {
        return DRIVEMATH_PARAMETER;
    }
    std::vector<double> num_copy = row_copy(num);
    std::vector<double> den_copy = row_copy(den);
    return bode_of(out, num_copy.data(), den_copy.data(), w.view(), points(w.view()));
}

bool same_shape(const Dims& a, const Dims& b) {
    return a.rows == b.rows && a.cols == b.cols;
}

struct Triple {
    View gain, phase, frequency;
};

// Two frequency responses (gain, phase, frequency each a real row, equal lengths).
int check_triples(Triple& t1, Triple& t2, const double* g1, const double* p1, const double* f1,
                  const double* g2, const double* p2, const double* f2) {
    // The order of this array fixes the indices below: 0 to 2 belong to the first response, 3 to 5
    // to the second. Only lengths are compared, so the caller must supply both responses at the
    // same frequencies.
    const double* rows[6] = {g1, p1, f1, g2, p2, f2};
    Dims d[6];
    for (int i = 0; i < 6; ++i) {
        if (const int status = real_row_vector(rows[i], d[i]); status != DRIVEMATH_OK) {
            return status;
        }
    }
    if (!same_shape(d[0], d[1]) || !same_shape(d[0], d[2]) || !same_shape(d[3], d[4]) ||
        !same_shape(d[3], d[5]) || d[0].cols != d[3].cols) {
        return DRIVEMATH_SIZE;
    }
    // The views point into the caller's arrays and own nothing, so those arrays must outlive the
    // triples.
    t1 = {View(g1, d[0]), View(p1, d[1]), View(f1, d[2])};
    t2 = {View(g2, d[3]), View(p2, d[4]), View(f2, d[5])};
    return DRIVEMATH_OK;
}

// Inverse of the conversion in bode_result: 20 dB at 90 degrees gives magnitude 10 and, up to
// rounding, the value 0 + 10i.
cplx from_bode(double gain_db, double phase_deg) {
    const double magnitude = std::pow(10.0, gain_db / 20.0);
    const double angle = phase_deg / kDegreesPerRadian;
    return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

// Gain, phase and frequency rows of the combined response h at the frequencies of t1.
int synthesis_result(Matrix& gain, Matrix& phase, Matrix& frequency, const std::vector<cplx>& h,
                     const Triple& t1) {
    const int k = int(h.size());
    gain = Matrix(1, k, false);
    phase = Matrix(1, k, false);
    frequency = Matrix(1, k, false);
    for (int i = 0; i < k; ++i) {
        const cplx v = h[std::size_t(i)];
        gain.re(std::int64_t(i)) = 20.0 * std::log10(complex_abs(v.real(), v.imag()));
        phase.re(std::int64_t(i)) = complex_arg(v.real(), v.imag()) * kDegreesPerRadian;
        frequency.re(std::int64_t(i)) = t1.frequency.re(std::int64_t(i));
    }
    // complex_arg yields angles from -180 to 180 degrees only, so the continuous curve has to be
    // restored here. unwrap_phase reads the headers, hence whole matrices are passed, and it needs
    // the frequencies to be filled in already.
    return unwrap_phase(phase.data(), frequency.data(), kSynthesisPhaseLimit);
}

}  // namespace

int serial_synthesis(Matrix& gain, Matrix& phase, Matrix& frequency, const double* g1,
                     const double* p1, const double* f1, const double* g2, const double* p2,
                     const double* f2) {
    Triple t1, t2;
    if (const int status = check_triples(t1, t2, g1, p1, f1, g2, p2, f2); status != DRIVEMATH_OK) {
        return status;
    }
    std::vector<cplx> h(static_cast<std::size_t>(t1.gain.count()));
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto k = std::int64_t(i);
        // Multiplying the complex values adds the decibels and the angles: 20 dB at -90 degrees
        // with -6 dB at -45 degrees gives 14 dB at -135 degrees.
        h[i] = from_bode(t1.gain.re(k), t1.phase.re(k)) * from_bode(t2.gain.re(k), t2.phase.re(k));
    }
    return synthesis_result(gain, phase, frequency, h, t1);
}

int feedback_synthesis(Matrix& gain, Matrix& phase, Matrix& frequency, const double* g1,
                       const double* p1, const double* f1, const double* g2, const double* p2,
                       const double* f2, int sign) {
    Triple t1, t2;
    if (const int status = check_triples(t1, t2, g1, p1, f1, g2, p2, f2); status != DRIVEMATH_OK) {
        return status;
    }
    // A sign of 0 would drop the loop from the denominator and leave just the first response, so
    // it is refused.
    if (sign == 0) {
        return DRIVEMATH_PARAMETER;
    }
    std::vector<cplx> h(static_cast<std::size_t>(t1.gain.count()));
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto k = std::int64_t(i);
        const cplx h1 = from_bode(t1.gain.re(k), t1.phase.re(k));
        const cplx loop = h1 * from_bode(t2.gain.re(k), t2.phase.re(k));
        // The closed loop is h1 / (1 - sign * h1 * h2), so sign = -1 means negative feedback. With
        // both responses at 0 dB and 0 degrees, -1 gives 1 / 2, about -6.02 dB, while +1 makes the
        // denominator zero.
        const cplx denominator = 1.0 - double(sign) * loop;
        // A loop that cancels exactly has no finite closed-loop value.
        if (!complex_div(h1.real(), h1.imag(), denominator.real(), denominator.imag(), h[i])) {
            return DRIVEMATH_NO_RESULT;
        }
    }
    return synthesis_result(gain, phase, frequency, h, t1);
}

namespace {

// Copies out the samples whose frequency lies between lower and upper, both ends included. The
// bounds are in Hz and the frequency row in rad/s. The samples keep their order and need not be
// sorted.
int band(Matrix& gain_out, Matrix& phase_out, Matrix& freq_out, const double* gain,
         const double* phase, const double* freq, double lower, double upper, double lowest,
         double highest) {
    Dims dg, dp, df;
    for (auto [row, dims] : {std::pair{gain, &dg}, std::pair{phase, &dp}, std::pair{freq, &df}}) {
        if (const int status = real_row_vector(row, *dims); status != DRIVEMATH_OK) {
            return status;
        }
    }
    if (!same_shape(dg, dp) || !same_shape(dg, df)) {
        return DRIVEMATH_SIZE;
    }
    // Written as a negation so that a NaN bound is refused along with equal or reversed ones.
    if (!(lower < upper)) {
        return DRIVEMATH_AXIS_ORDER;
    }
    if (lower < lowest) {
        return DRIVEMATH_AXIS_LOW;
    }
    if (upper > highest) {
        return DRIVEMATH_AXIS_HIGH;
    }
    // Limits of 10 and 100 Hz keep samples from about 62.83 to 628.3 rad/s.
    const double w_low = 2.0 * std::numbers::pi * lower;
    const double w_high = 2.0 * std::numbers::pi * upper;
    std::vector<std::int64_t> kept;
    for (std::int64_t i = 0; i < df.count(); ++i) {
        if (w_low <= freq[2 + i] && freq[2 + i] <= w_high) {
            kept.push_back(i);
        }
    }
    // k may be 0 when no sample falls inside the band; the results are then 1 by 0 rows and the
    // status is still OK.
    const int k = int(kept.size());
    gain_out = Matrix(1, k, false);
    phase_out = Matrix(1, k, false);
    freq_out = Matrix(1, k, false);
    for (int j = 0; j < k; ++j) {
        gain_out.re(std::int64_t(j)) = gain[2 + kept[std::size_t(j)]];
        phase_out.re(std::int64_t(j)) = phase[2 + kept[std::size_t(j)]];
        freq_out.re(std::int64_t(j)) = freq[2 + kept[std::size_t(j)]];
    }
    return DRIVEMATH_OK;
}

}  // namespace

// Takes a pointer to the first phase value, past any header, and leaves that value unchanged.
// shift carries the turns added so far, so one pass is enough. For 170, -170, -160 the second
// value becomes 190 and shift becomes 360, which takes the third to 200.
void unwrap_jumps(double* phase, std::int64_t count) {
    double shift = 0.0;
    for (std::int64_t i = 1; i < count; ++i) {
        phase[i] += shift;
        // The previous sample is already corrected, so the difference is measured against the
        // continuous curve and not the raw angles.
        if (phase[i] - phase[i - 1] > 180.0) {
            phase[i] -= 360.0;
            shift -= 360.0;
        }
        if (phase[i] - phase[i - 1] < -180.0) {
            phase[i] += 360.0;
            shift += 360.0;
        }
    }
}

// w may be a row or a column. as_row_vector rewrites its header in the caller's array, so it is a
// row afterwards.
int continuous_bode(Matrix& out, double* num, double* den, double* w) {
    Dims dw;
    if (const int status = as_row_vector(w, dw); status != DRIVEMATH_OK) {
        return status;
    }
    const View points(w, dw);
    return bode_of(out, num, den, points, imaginary_axis(points));
}

int discrete_bode(Matrix& out, double* num, double* den, double* w, double t) {
    Dims dw;
    if (const int status = as_row_vector(w, dw); status != DRIVEMATH_OK) {
        return status;
    }
    // The view has to be built after as_row_vector, which sets dw to the new row layout.
    const View points(w, dw);
    return bode_of(out, num, den, points, unit_circle(points, t));
}

int continuous_bode_band(Matrix& out, const double* num, const double* den, double a, double b,
                         int n) {
    return bode_on_band(out, num, den, a, b, n, [](const View& w) { return imaginary_axis(w); });
}

// Row 0 holds gain in dB, row 1 phase in degrees and row 2 the frequencies, so w needs at least as
// many values as h. A response of exactly zero gives a gain of minus infinity.
int bode_result(Matrix& out, const Matrix& h, const View& w) {
    const std::int64_t k = h.count();
    out = Matrix(3, int(k), false);
    for (std::int64_t i = 0; i < k; ++i) {
        const cplx v = h.at(i);
        out.re(0, int(i)) = 20.0 * std::log10(complex_abs(v.real(), v.imag()));
        out.re(1, int(i)) = complex_arg(v.real(), v.imag()) * kDegreesPerRadian;
        out.re(2, int(i)) = w.re(i);
    }
    // Rows are stored contiguously, so the address of the first phase is enough to reach all k of
    // them.
    unwrap_jumps(&out.re(1, 0), k);
    return DRIVEMATH_OK;
}

// Works in place on whole flat rows, headers included. Three steps build on one another: bring the
// first sample near zero, remove jumps between neighbours, then pull samples below the frequency
// limit into the range -225 to 135 degrees. Every correction is a full turn applied to a sample
// and all those after it, so the angles stay equivalent.
int unwrap_phase(double* phase, const double* frequency, double limit) {
    Dims dp, df;
    if (const int status = real_row_vector(phase, dp); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_row_vector(frequency, df); status != DRIVEMATH_OK) {
        return status;
    }
    if (!same_shape(dp, df)) {
        return DRIVEMATH_SIZE;
    }
    double* p = phase + 2;
    const double* f = frequency + 2;
    const std::int64_t k = dp.count();
    auto shift_all = [&](std::int64_t from, double by) {
        for (std::int64_t i = from; i < k; ++i) {
            p[i] += by;
        }
    };
    // real_row_vector guarantees at least two samples, so p[0] exists. A start of 270 moves the
    // whole curve down so that it begins at -90.
    if (p[0] > 222.5) {
        shift_all(0, -360.0);
    }
    if (p[0] < -222.5) {
        shift_all(0, 360.0);
    }
    for (std::int64_t i = 1; i < k; ++i) {
        if (p[i] - p[i - 1] > 180.0) {
            shift_all(i, -360.0);
        } else if (p[i] - p[i - 1] < -180.0) {
            shift_all(i, 360.0);
        }
    }
    for (std::int64_t i = 0; i < k; ++i) {
        // Samples at or above the limit, and those with a NaN frequency, don't trigger a shift
        // themselves, but they still move with an earlier one.
        if (!(f[i] < limit)) {
            continue;
        }
        // A sample at 150 degrees becomes -210, and later samples are tested with that shift
        // already applied. The range is exactly one turn wide, and both of its ends are left
        // alone.
        if (p[i] > 135.0) {
            shift_all(i, -360.0);
        } else if (p[i] < -225.0) {
            shift_all(i, 360.0);
        }
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath

using namespace drivemath;

// a and b are powers of ten: 0 and 3 cover 1 to 1000 rad/s. num and den are not modified, since
// the evaluation gets copies.
int32_t bode(FlatMatrix* out, const FlatMatrix* num, const FlatMatrix* den, double a, double b,
             int32_t n) {
    return export_one(out, [&](Matrix& m) { return continuous_bode_band(m, num, den, a, b, n); });
}

// Works on the caller's own arrays: w comes back with a row header, and num and den go into the
// evaluation without being copied, unlike in bode.
int32_t bode2(FlatMatrix* out, FlatMatrix* num, FlatMatrix* den, FlatMatrix* w) {
    return export_one(out, [&](Matrix& m) { return continuous_bode(m, num, den, w); });
}

int32_t dbode(FlatMatrix* out, const FlatMatrix* num, const FlatMatrix* den, double a, double b,
              int32_t n, double t) {
    return export_one(out, [&](Matrix& m) {
        // Without a positive period there is no Nyquist frequency to cap the band at.
        if (!(t > 0.0) || !std::isfinite(t)) {
            // The lambda's return type is deduced, so each return has to be an int, like the
            // result of bode_on_band.
            return int(DRIVEMATH_PARAMETER);
        }
        // Reversed limits are accepted. The swap must come before the cap below, which treats b as
        // the upper end.
        if (a > b) {
            std::swap(a, b);
        }
        // a and b are exponents, so the highest usable frequency, pi / t in rad/s, is converted to
        // one as well. For t = 0.001 it is about 3.497: b = 4 is lowered to that, while a band
        // starting at a = 3.6 lies wholly above it and fails.
        const double nyquist = std::log10(std::numbers::pi / t);
        if (b > nyquist) {
            if (a > nyquist) {
                return int(DRIVEMATH_FAILED);
            }
            b = nyquist;
        }
        return bode_on_band(m, num, den, a, b, n, [t](const View& w) { return unit_circle(w, t); });
    });
}

int32_t dbode2(FlatMatrix* out, FlatMatrix* num, FlatMatrix* den, FlatMatrix* w, double t) {
    return export_one(out, [&](Matrix& m) { return discrete_bode(m, num, den, w, t); });
}

// When band refuses the input, its status is returned and write_results is not called. The limits
// are in Hz, although the frequency rows are in rad/s.
int32_t axis(FlatMatrix* gain_out, FlatMatrix* phase_out, FlatMatrix* freq_out,
             const FlatMatrix* gain, const FlatMatrix* phase, const FlatMatrix* freq,
             double lower_hz, double upper_hz, double lowest_hz, double highest_hz) {
    return guarded([&] {
        Matrix g, p, f;
        const int status =
            band(g, p, f, gain, phase, freq, lower_hz, upper_hz, lowest_hz, highest_hz);
        return status != DRIVEMATH_OK
                   ? status
                   : write_results({{g, gain_out}, {p, phase_out}, {f, freq_out}});
    });
}

// data is a plain array of samples without a header. first and last are both included and last may
// equal bound, so data must reach index bound. The outputs are written only on success. Samples 3
// and 4 give an rms of sqrt(25 / 2), about 3.54.
int32_t CursorData(const double* data, int32_t first, int32_t last, int32_t bound,
                   double* maximum, double* minimum, double* rms) {
    // The range must lie inside the data: never before its first element.
    if (first < 0 || first > last || last > bound) {
        return DRIVEMATH_FAILED;
    }
    double high = data[first];
    double low = data[first];
    double squares = data[first] * data[first];
    // The 64-bit index lets the loop end even when last is the largest int32_t, where a 32-bit
    // index would overflow on the final increment.
    for (std::int64_t i = std::int64_t(first) + 1; i <= last; ++i) {
        high = std::max(high, data[i]);
        low = std::min(low, data[i]);
        squares += data[i] * data[i];
    }
    const double root = std::sqrt(squares / double(std::int64_t(last) - first + 1));
    // std::max and std::min pass over a NaN in a later sample, but the sum of squares turns NaN
    // and is caught through root. Squares too large for a double also end here, as an infinite
    // root.
    if (!std::isfinite(high) || !std::isfinite(low) || !std::isfinite(root)) {
        return DRIVEMATH_NO_RESULT;
    }
    *maximum = high;
    *minimum = low;
    *rms = root;
    return DRIVEMATH_OK;
}

// The gains are in dB and the phases in degrees. The frequencies returned are those of f1; f2 only
// has its shape checked.
int32_t FreqRespSerialSynthesis(FlatMatrix* gain_out, FlatMatrix* phase_out, FlatMatrix* freq_out,
                                const FlatMatrix* g1, const FlatMatrix* p1, const FlatMatrix* f1,
                                const FlatMatrix* g2, const FlatMatrix* p2, const FlatMatrix* f2) {
    return guarded([&] {
        Matrix g, p, f;
        const int status = serial_synthesis(g, p, f, g1, p1, f1, g2, p2, f2);
        return status != DRIVEMATH_OK
                   ? status
                   : write_results({{g, gain_out}, {p, phase_out}, {f, freq_out}});
    });
}

// sign is -1 for negative and 1 for positive feedback, with the second response in the return
// path. It is used as a factor, so other nonzero values would scale the loop.
int32_t FreqRespFBSynthesis(FlatMatrix* gain_out, FlatMatrix* phase_out, FlatMatrix* freq_out,
                            const FlatMatrix* g1, const FlatMatrix* p1, const FlatMatrix* f1,
                            const FlatMatrix* g2, const FlatMatrix* p2, const FlatMatrix* f2,
                            int32_t sign) {
    return guarded([&] {
        Matrix g, p, f;
        const int status = feedback_synthesis(g, p, f, g1, p1, f1, g2, p2, f2, sign);
        return status != DRIVEMATH_OK
                   ? status
                   : write_results({{g, gain_out}, {p, phase_out}, {f, freq_out}});
    });
}
