// drivemath/loop_models.cpp
// Velocity-loop design from a measured plant response: the loop with a
// discrete PI controller, its stability margins, and two amplifier filters.
#include <cmath>
#include <numbers>

#include "drivemath/entry.h"
#include "drivemath/frequency_response.h"
#include "drivemath/matrix_ops.h"

namespace drivemath {
namespace {

// Requires three real rows of one length, so that index i means the same measured point in each. d
// returns the dimensions of the gain row.
int check_response(const double* gain, const double* phase, const double* frequency, Dims& d) {
    Dims dp, df;
    if (const int status = real_row_vector(gain, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_row_vector(phase, dp); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_row_vector(frequency, df); status != DRIVEMATH_OK) {
        return status;
    }
    if (dp.cols != d.cols || df.cols != d.cols) {
        return DRIVEMATH_SIZE;
    }
    return DRIVEMATH_OK;
}

// Gain, phase and frequency rows of num/den (in z) at the frequencies f.
int discrete_triple(Matrix rows[3], double n0, double n1, double d0, double d1, const double* f,
                    const Dims& df, double t) {
    // Flat layout: rows, columns, then the coefficients from the highest power down. The arrays
    // are local because discrete_bode may strip leading zeros in them.
    double num[4] = {1, 2, n0, n1};
    double den[4] = {1, 2, d0, d1};
    // discrete_bode rewrites its frequency argument as a row, so it gets a copy and the caller's f
    // is left alone.
    Matrix w = Matrix::copy_of(View(f, df));
    Matrix response;
    if (const int status = discrete_bode(response, num, den, w.data(), t); status != DRIVEMATH_OK) {
        return status;
    }
    return split_rows(response.data(), 3, rows);
}

// One frequency response, held as separate rows of gain in dB, phase in degrees and frequency.
struct Loop {
    Matrix gain, phase, frequency;
};

// Puts the controller in series with the measured plant g, p, f. On success df holds the
// dimensions of the response, which closed_loop needs for its delay.
int open_loop(Loop& loop, const double* g, const double* p, const double* f, double k1,
              double ti, double k2, double t, Dims& df) {
    for (double v : {k1, ti, k2, t}) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(v > 0.0)) {
            return DRIVEMATH_PARAMETER;
        }
    }
    if (const int status = check_response(g, p, f, df); status != DRIVEMATH_OK) {
        return status;
    }
    // PI controller (c0 z + c1) / (z - 1), ti in milliseconds.
    const double c0 = k2 * k1 * (1.0 + 1000.0 * t / ti);
    // With k1 = 2, k2 = 1, ti = 20 and t = 0.001, c0 is 2 * (1 + 1/20) = 2.1 and c1 is -2, so the
    // controller is (2.1 z - 2) / (z - 1).
    const double c1 = -k1 * k2;
    Matrix controller[3];
    // The denominator 1, -1 places a pole at z = 1, which is the integrating part. The controller
    // is evaluated at the plant's own frequencies so that both responses match point by point.
    if (const int status = discrete_triple(controller, c0, c1, 1.0, -1.0, f, df, t);
        status != DRIVEMATH_OK) {
        return status;
    }
    return serial_synthesis(loop.gain, loop.phase, loop.frequency, controller[0].data(),
                            controller[1].data(), controller[2].data(), g, p, f);
}

int closed_loop(Loop& loop, const double* g, const double* p, const double* f, double k1,
                double ti, double k2, double t) {
    Dims df;
    Loop open;
    // Has to run before the delay is built: it checks the parameters and the input rows, and fills
    // df.
    if (const int status = open_loop(open, g, p, f, k1, ti, k2, t, df); status != DRIVEMATH_OK) {
        return status;
    }
    // The speed feedback arrives one sample late.
    Matrix delay[3];
    // The coefficients 0, 1 over 1, 0 are 1 / z, a delay of one period t.
    if (const int status = discrete_triple(delay, 0.0, 1.0, 1.0, 0.0, f, df, t);
        status != DRIVEMATH_OK) {
        return status;
    }
    // The open loop is the forward path and the delay the feedback path. A sign of -1 turns the
    // denominator into 1 + H1 H2, which is negative feedback.
    return feedback_synthesis(loop.gain, loop.phase, loop.frequency, open.gain.data(),
                              open.phase.data(), open.frequency.data(), delay[0].data(),
                              delay[1].data(), delay[2].data(), -1);
}

int write_loop(const Loop& loop, double* gain, double* phase, double* frequency) {
    return write_results({{loop.gain, gain}, {loop.phase, phase}, {loop.frequency, frequency}});
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

// Looks at each pair of neighbouring points for a downward crossing and returns two columns of
// frequency and margin. The phase should be continuous: one wrapped into -180 .. 180 never drops
// below -180, so its gain margin would go unnoticed.
int32_t margin2(FlatMatrix* gain_margin, FlatMatrix* phase_margin, const FlatMatrix* gain,
                const FlatMatrix* phase, const FlatMatrix* frequency) {
    return guarded([&] {
        Dims d;
        if (const int status = check_response(gain, phase, frequency, d); status != DRIVEMATH_OK) {
            return status;
        }
        // The data start after the two header entries, rows and columns.
        const double* g = gain + 2;
        const double* p = phase + 2;
        const double* f = frequency + 2;
        Matrix gm(2, 1, false), pm(2, 1, false);
        bool have_gm = false, have_pm = false;
        for (int i = 0; i + 1 < d.cols; ++i) {
            // The gain falls through 0 dB here. The left point is taken as it is, without
            // interpolation: gains {6, 1, -3} with phases {-100, -130, -150} give a margin of 50
            // degrees at the second frequency.
            if (g[i] >= 0.0 && g[i + 1] < 0.0) {
                const double margin = p[i] + 180.0;
                // With several crossings the smallest margin wins; of equal ones, the first is
                // kept.
                if (!have_pm || margin < pm.re(1)) {
                    pm.re(0) = f[i];
                    pm.re(1) = margin;
                    have_pm = true;
                }
            }
            // The phase falls through -180 degrees here. The margin is the gain still missing to 0
            // dB at the left point, so -8 dB gives 8, and a positive gain gives a negative margin.
            if (p[i] >= -180.0 && p[i + 1] < -180.0) {
                const double margin = -g[i];
                if (!have_gm || margin < gm.re(1)) {
                    gm.re(0) = f[i];
                    gm.re(1) = margin;
                    have_gm = true;
                }
            }
        }
        return write_results({{gm, gain_margin}, {pm, phase_margin}});
    });
}

int32_t voloop(FlatMatrix* gain, FlatMatrix* phase, FlatMatrix* frequency, const FlatMatrix* g,
               const FlatMatrix* p, const FlatMatrix* f, double k1, double ti, double k2,
               double t) {
    return guarded([&] {
        Loop loop;
        Dims df;
        const int status = open_loop(loop, g, p, f, k1, ti, k2, t, df);
        return status != DRIVEMATH_OK ? status : write_loop(loop, gain, phase, frequency);
    });
}

int32_t vcloop(FlatMatrix* gain, FlatMatrix* phase, FlatMatrix* frequency, const FlatMatrix* g,
               const FlatMatrix* p, const FlatMatrix* f, double k1, double ti, double k2,
               double t) {
    return guarded([&] {
        Loop loop;
        const int status = closed_loop(loop, g, p, f, k1, ti, k2, t);
        return status != DRIVEMATH_OK ? status : write_loop(loop, gain, phase, frequency);
    });
}

// A notch filter made by the bilinear transform. Numerator and denominator share the centre
// frequency and differ only in damping, and both sum to 4 * c2 at z = 1, so the gain at zero
// frequency is 1.
int32_t filNH(FlatMatrix* num, FlatMatrix* den, double fc, int32_t width, int32_t depth,
              double t) {
    static constexpr double kWidthDamping[4] = {0.75, 1.25, 1.75, 2.75};
    static constexpr double kDepthFactor[4] = {0.0, 0.2, 0.4, 0.6};
    // Tested before fc, whose upper limit divides by t.
    if (!(t > 0.0)) {
        return DRIVEMATH_PARAMETER;
    }
    // At the Nyquist frequency itself the pre-warped frequency is infinite.
    if (!(fc > 0.0) || !(fc < 1.0 / (2.0 * t))) {
        return DRIVEMATH_PARAMETER;
    }
    // Both values index tables of four entries, so they must be checked before the lookups below.
    if (width < 0 || width > 3 || depth < 0 || depth > 3) {
        return DRIVEMATH_PARAMETER;
    }
    const double zd = kWidthDamping[width];
    // The numerator damping is a fraction of the denominator's. Depth 0 makes it zero, which
    // cancels the signal completely at fc; larger depths give a shallower notch.
    const double zn = kDepthFactor[depth] * zd;
    // The pre-warping puts the notch exactly at fc. For fc = 250 and t = 0.001 the tangent is 1
    // and c = 2; width 0 and depth 0 then give the numerator 8, 0, 8 and the denominator 14, 0, 2.
    const double c = 2.0 * std::tan(std::numbers::pi * fc * t);
    const double c2 = c * c;
    const double n[5] = {1, 3, 4 + 4 * zn * c + c2, 2 * c2 - 8, 4 - 4 * zn * c + c2};
    const double d[5] = {1, 3, 4 + 4 * zd * c + c2, 2 * c2 - 8, 4 - 4 * zd * c + c2};
    for (double v : n) {
        if (!std::isfinite(v)) {
            return DRIVEMATH_NO_RESULT;
        }
    }
    for (int k = 0; k < 5; ++k) {
        num[k] = n[k];
        den[k] = d[k];
    }
    return DRIVEMATH_OK;
}

// A first-order low-pass g t z / (z + g t - 1), with gain 1 at z = 1. Mode 1 takes g from fc, mode
// 0 derives it from b and c; the range checks cover all the arguments in either mode.
int32_t filLPF(FlatMatrix* num, FlatMatrix* den, double fc, double b, double c, double t,
               int32_t mode) {
    if (!(t > 0.0) || !(fc > 0.0) || !(fc <= 1.0 / t) || !(b > 0.0) || !(c >= 0.0) ||
        (mode != 0 && mode != 1)) {
        return DRIVEMATH_PARAMETER;
    }
    double g = fc;
    if (mode == 0) {
        // b = 50 and c = 4 give g = 100. From c = 9 on g is just b, and the two formulas meet
        // there without a step.
        g = c + 1.0 < 10.0 ? 10.0 * b / (c + 1.0) : b;
    }
    // For g = 200 and t = 0.001 this is 0.2 z / (z - 0.8): each output keeps 0.8 of the last one
    // and adds 0.2 of the new input.
    const double n[4] = {1, 2, g * t, 0};
    const double d[4] = {1, 2, 1, g * t - 1};
    // A very large b can overflow the product; this is caught before num and den are written.
    if (!std::isfinite(g * t)) {
        return DRIVEMATH_NO_RESULT;
    }
    for (int k = 0; k < 4; ++k) {
        num[k] = n[k];
        den[k] = d[k];
    }
    return DRIVEMATH_OK;
}
