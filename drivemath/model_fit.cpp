// drivemath/model_fit.cpp
// A discrete state-space model of an axis from its measured response and one
// record pair: a mechanical model fitted to the gain curve (rigid body, one
// quadratic pair per resonance pair, a lead) in series with a residual ARX
// model that carries what the mechanics miss.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "drivemath/arx.h"
#include "drivemath/entry.h"
#include "drivemath/frequency_response.h"
#include "drivemath/linalg.h"
#include "drivemath/matrix_ops.h"
#include "drivemath/polynomial.h"
#include "drivemath/resonance.h"
#include "drivemath/state_space.h"

namespace drivemath {
namespace {

// Turns a measured gain curve and one record pair into a discrete state-space model plus two
// scalars, a scale and a gain limit. The export at the end checks its input, builds the mechanical
// model, simulates it on the excitation, fits the residual model from that simulated answer to the
// measured one, and chains the two. Polynomials are plain vectors while fitting and become flat
// rows, a two-entry header before the values, when passed to the library. The frequency limit
// travels by reference through the resonance search, so the lead and the later high-pass use the
// value it leaves there.
constexpr int kStatusScale = 201;
constexpr int kStatusGainLimit = 202;
// check_f2dss demands exactly this many samples in both records, which is why the simulation loop
// can index them without a bound check of its own.
constexpr int kRecordLength = 1024;
// Caps the mechanical denominator and the residual order alike. With p pairs the denominator has
// 2p + 2 coefficients, so 74 pairs (150) pass and 75 (152) are refused.
constexpr int kMaxCoefficients = 150;
constexpr int kResidualOrder = 25;
constexpr double kPi = std::numbers::pi;
constexpr double kLowest = 0.6283185307179586;     // 0.1 Hz
constexpr double kHundredHz = 628.3185307179586;
constexpr double kTenHz = 62.83185307179586;
constexpr double kTop = 28274.33388230814;         // 4.5 kHz
constexpr double kInitialDamping = 0.05;

using Poly = std::vector<double>;  // highest power first

// Polynomial product by convolution: {1, 2} times {1, 3} gives {1, 5, 6}. Both factors must be
// non-empty, because the unsigned size sum minus one would wrap for two empty ones.
Poly multiply(const Poly& a, const Poly& b) {
    Poly c(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            c[i + j] += a[i] * b[j];
        }
    }
    return c;
}

// Bridges from a plain vector to the flat row the library calls read: the matrix's data() starts
// with the row and column counts, then the values.
Matrix row_of(const Poly& p) {
    Matrix m(1, int(p.size()), false);
    for (std::size_t k = 0; k < p.size(); ++k) {
        m.re(std::int64_t(k)) = p[k];
    }
    return m;
}

// Gains (dB) of num/den at the frequencies w.
int gains_of(std::vector<double>& gain, const Poly& num, const Poly& den, const Poly& w) {
    // The three input matrices must outlive the call, since only their data pointers are handed
    // over.
    Matrix n = row_of(num), d = row_of(den), ws = row_of(w), out;
    if (const int status = continuous_bode(out, n.data(), d.data(), ws.data());
        status != DRIVEMATH_OK) {
        return status;
    }
    gain.assign(w.size(), 0.0);
    for (std::size_t k = 0; k < w.size(); ++k) {
        // Row 0 of the Bode result holds the gain; the result here is a plain vector, so index k
        // matches w[k] with no header offset.
        gain[k] = out.re(0, int(k));
    }
    return DRIVEMATH_OK;
}

// s^2 + 2 zeta w s + w^2: the roots -w cos(theta) +- j w sin(theta), cos(theta) = zeta.
Poly quadratic(double w, double zeta) {
    return {1.0, 2.0 * zeta * w, w * w};
}

// Parallel vectors, one entry per resonance pair, and index j means the same pair in peaks and
// valleys. Positions are flat-row indices kept as doubles: they count the two header entries, so
// grid point 0 has position 2.
struct Side {
    std::vector<double> positions, frequencies, damping;
};

// The numerator and denominator are rebuilt from these fields for every trial during the fit; num
// and den are filled once, after the last damping change.
struct MechanicalFit {
    Side peaks, valleys;
    double tau = 0;   // lead time constant
    // Acts as a divisor of the numerator, so a larger value lowers the model: e = 2 takes about 6
    // dB off the whole curve.
    double e = 1;     // gain factor
    Poly num, den;
};

Poly numerator_of(const MechanicalFit& m) {
    // Starts from tau s + 1. With tau = 0 the leading coefficient is zero but the vector keeps its
    // length, so it still has as many coefficients as the denominator when both sides hold the
    // same number of pairs.
    Poly p{m.tau, 1.0};
    for (std::size_t j = 0; j < m.valleys.frequencies.size(); ++j) {
        p = multiply(p, quadratic(m.valleys.frequencies[j], m.valleys.damping[j]));
    }
    for (double& c : p) {
        c /= m.e;
    }
    return p;
}

Poly denominator_of(const MechanicalFit& m) {
    // The factor s, a pole at zero, is the rigid body; each peak then adds one damped pole pair.
    Poly p{1.0, 0.0};
    for (std::size_t j = 0; j < m.peaks.frequencies.size(); ++j) {
        p = multiply(p, quadratic(m.peaks.frequencies[j], m.peaks.damping[j]));
    }
    return p;
}

// Damping of pair j on one side from 0.005 upward while the gain error at
// the pair's point keeps falling: the first local minimum.
int tune_damping(MechanicalFit& m, std::size_t j, bool poles, const double* gain) {
    Side& side = poles ? m.peaks : m.valleys;
    // Used on the flat gain row as it stands, header offset included, unlike the model vectors in
    // fit_resonance_model, which need 2 subtracted.
    const auto position = std::int64_t(side.positions[j]);
    const Poly w{side.frequencies[j]};
    double best = 0.0;
    for (int step = 1; step <= 200; ++step) {
        const double zeta = 0.005 * step;
        // Each trial is written into the model itself so that both polynomial builders see it; the
        // previous value is remembered in case this step turns out worse.
        const double kept = side.damping[j];
        side.damping[j] = zeta;
        std::vector<double> model;
        if (const int status = gains_of(model, numerator_of(m), denominator_of(m), w);
            status != DRIVEMATH_OK) {
            return status;
        }
        const double err = std::fabs(gain[position] - model[0]);
        // The first step has nothing to compare with. Errors of 3.0, 2.0 and 2.5 dB at 0.005,
        // 0.010 and 0.015 end the search with 0.010 restored. The negated test also stops on a tie
        // or a NaN; if the error falls through all 200 steps, the damping ends at 1.0.
        if (step > 1 && !(err < best)) {
            side.damping[j] = kept;
            break;
        }
        best = err;
    }
    return DRIVEMATH_OK;
}

// Fits the overall gain first, with every damping at its starting value, then the dampings pair by
// pair. Peaks and valleys must come in equal number, since the loop over peaks indexes the valleys
// with the same j.
int fit_resonance_model(MechanicalFit& m, const double* gain, const double* frequency, int n) {
    m.peaks.damping.assign(m.peaks.frequencies.size(), kInitialDamping);
    m.valleys.damping.assign(m.valleys.frequencies.size(), kInitialDamping);
    m.e = 1.0;
    Poly band;
    std::vector<double> measured;
    for (int k = 0; k < n; ++k) {
        // Takes the points strictly between 10 and 100 Hz, compared in rad/s, for the gain factor.
        if (frequency[2 + k] > kTenHz && frequency[2 + k] < kHundredHz) {
            band.push_back(frequency[2 + k]);
            measured.push_back(gain[2 + k]);
        }
    }
    // Without a point in the band the factor below would be 0 / 0.
    if (band.empty()) {
        return DRIVEMATH_FAILED;
    }
    std::vector<double> model;
    if (const int status = gains_of(model, numerator_of(m), denominator_of(m), band);
        status != DRIVEMATH_OK) {
        return status;
    }
    double sum = 0.0, squares = 0.0;
    for (std::size_t k = 0; k < band.size(); ++k) {
        const double r = std::pow(10.0, measured[k] / 20.0) / std::pow(10.0, model[k] / 20.0);
        sum += r;
        squares += r * r;
    }
    // Least-squares choice of e: it brings r times e closest to 1 over the band. If the
    // measurement is twice the model everywhere, r = 2 gives e = 0.5, and dividing the numerator
    // by 0.5 doubles the model.
    m.e = sum / squares;
    // The negated comparison rejects NaN along with zero and negative values, and the second test
    // rejects infinity; numerator_of divides by this value from here on.
    if (!(m.e > 0.0) || !std::isfinite(m.e)) {
        return DRIVEMATH_PARAMETER;
    }
    const Poly grid(frequency + 2, frequency + 2 + n);
    for (std::size_t j = 0; j < m.peaks.frequencies.size(); ++j) {
        // The zeros and poles of a pair shift the gain at each other's point, so they are tuned in
        // turn until both points lie within 1 dB of the measurement. Ten passes without getting
        // there is not an error; the last dampings are kept.
        for (int pass = 0; pass < 10; ++pass) {
            if (const int status = tune_damping(m, j, false, gain); status != DRIVEMATH_OK) {
                return status;
            }
            if (const int status = tune_damping(m, j, true, gain); status != DRIVEMATH_OK) {
                return status;
            }
            if (const int status = gains_of(model, numerator_of(m), denominator_of(m), grid);
                status != DRIVEMATH_OK) {
                return status;
            }
            // The model was evaluated on the grid without its header, so the flat position drops
            // by 2 here, while the gain row is read with the offset added back.
            const auto v = std::size_t(m.valleys.positions[j]) - 2;
            const auto p = std::size_t(m.peaks.positions[j]) - 2;
            if (std::fabs(model[v] - gain[2 + v]) < 1.0 && std::fabs(model[p] - gain[2 + p]) < 1.0) {
                break;
            }
        }
    }
    m.num = numerator_of(m);
    m.den = denominator_of(m);
    return DRIVEMATH_OK;
}

// Evenly spaced in the logarithm, both ends included: from 1 to 100 with n = 3 gives 1, 10, 100. n
// must be at least 2, because the step divides by n - 1.
Poly log_points(double from, double to, int n) {
    Poly w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        w[std::size_t(i)] =
            std::pow(10.0, std::log10(from) + i * (std::log10(to) - std::log10(from)) / (n - 1));
    }
    return w;
}

// Runs from resonance pairs through the fitted transfer function to a discrete state-space model,
// then derives the scale q from its low-frequency gain. q is returned separately and not worked
// into the matrices.
int build_mechanical_model(StateSpace& discrete, double& q, double t, const double* gain,
                           const double* frequency, int n, double& limit_hz) {
    ResonancePairs pairs;
    if (const int status = find_resonance_pairs(pairs, limit_hz, gain, frequency);
        status != DRIVEMATH_OK) {
        return status;
    }
    const std::size_t p = pairs.peak_positions.size();
    if (2 * p + 2 > std::size_t(kMaxCoefficients)) {
        return DRIVEMATH_TOO_MANY;
    }
    MechanicalFit m;
    // The dampings start empty; fit_resonance_model sizes and fills them.
    m.peaks = {pairs.peak_positions, pairs.peak_frequencies, {}};
    m.valleys = {pairs.valley_positions, pairs.valley_frequencies, {}};
    // A zero limit means no lead and avoids dividing by zero. Otherwise the corner sits at the
    // limit: 500 Hz gives a time constant of about 0.318 ms.
    m.tau = limit_hz == 0.0 ? 0.0 : 1.0 / (2.0 * kPi * limit_hz);
    if (const int status = fit_resonance_model(m, gain, frequency, n); status != DRIVEMATH_OK) {
        return status;
    }
    StateSpace continuous, modal;
    bool untouched = false;
    const Matrix num = row_of(m.num), den = row_of(m.den);
    if (const int status = tf_to_ss(continuous.a, continuous.b, continuous.c, continuous.d,
                                    untouched, num.data(), den.data());
        status != DRIVEMATH_OK) {
        return status;
    }
    Matrix q_inverse;
    if (const int status = ss_modal(modal, q_inverse, continuous.a.data(), continuous.b.data(),
                                    continuous.c.data(), continuous.d.data());
        status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = continuous_to_discrete(discrete, modal.a.data(), modal.b.data(),
                                                  modal.c.data(), modal.d.data(), t);
        status != DRIVEMATH_OK) {
        return status;
    }
    // Scale: the model against a rigid body (or the first pair's own shape) at low frequency.
    const bool rigid = p == 0 || m.valleys.frequencies[0] > kHundredHz;
    // With a low first valley the comparison stops at 80 % of its frequency, short of the notch: a
    // valley at 300 rad/s gives a top of 240 rad/s.
    const Poly w = rigid ? log_points(kLowest, kHundredHz, 30)
                         : log_points(kLowest, 0.8 * m.valleys.frequencies[0], 30);
    Matrix wm = row_of(w), model_response;
    std::vector<double> reference;
    if (rigid) {
        if (const int status = ss_bode_result(model_response, continuous.a.data(),
                                              continuous.b.data(), continuous.c.data(),
                                              continuous.d.data(), wm.data());
            status != DRIVEMATH_OK) {
            return status;
        }
        // The rigid reference is 1/s: 0 dB at 1 rad/s, falling 20 dB per decade.
        if (const int status = gains_of(reference, {1.0}, {1.0, 0.0}, w); status != DRIVEMATH_OK) {
            return status;
        }
    } else {
        if (const int status = ss_dbode_result(model_response, discrete.a.data(),
                                               discrete.b.data(), discrete.c.data(),
                                               discrete.d.data(), t, wm.data());
            status != DRIVEMATH_OK) {
            return status;
        }
        const double wz = m.valleys.frequencies[0], zz = m.valleys.damping[0];
        const double wp = m.peaks.frequencies[0], zp = m.peaks.damping[0];
        // The first pair's shape, normalised so that its quadratics equal 1 at zero frequency; the
        // added factor s + kLowest keeps the reference finite there, where a bare s would not.
        const Poly rn{1.0 / (wz * wz), 2.0 * zz / wz, 1.0};
        const Poly rd = multiply({1.0 / (wp * wp), 2.0 * zp / wp, 1.0}, {1.0, kLowest});
        if (const int status = gains_of(reference, rn, rd, w); status != DRIVEMATH_OK) {
            return status;
        }
    }
    double sum = 0.0, squares = 0.0;
    for (std::size_t k = 0; k < w.size(); ++k) {
        const double z =
            std::pow(10.0, reference[k] / 20.0) / std::pow(10.0, model_response.re(0, int(k)) / 20.0);
        sum += z;
        squares += z * z;
    }
    // A mean of reference over model weighted by the ratio itself, so larger ratios count more:
    // ratios 1 and 3 give 10 / 4 = 2.5, not 2. Note that it is the reciprocal form of the factor e
    // in the fit.
    q = squares / sum;
    // A NaN scale fails the comparison too and ends as kStatusScale.
    return q > 0.0 ? DRIVEMATH_OK : kStatusScale;
}

// Fits an ARX model from the mechanical model's simulated output to the measured output, so it
// belongs behind the mechanical model in the series connection, then multiplies in a first-order
// gain correction.
int build_residual_model(StateSpace& residual, const StateSpace& mech, const double* u,
                         const double* y, double t, int order, double limit_hz) {
    int n = 0;
    if (const int status = check_siso_ss(mech.a.data(), mech.b.data(), mech.c.data(),
                                         mech.d.data(), n);
        status != DRIVEMATH_OK) {
        return status;
    }
    if (order > kMaxCoefficients) {
        return DRIVEMATH_TOO_MANY;
    }
    // The mechanical model's own answer to the excitation, from rest.
    Matrix y1(1, kRecordLength, false);
    std::vector<double> x(std::size_t(n), 0.0), next(std::size_t(n), 0.0);
    for (int k = 0; k < kRecordLength; ++k) {
        // The output uses the state before this sample's update, plus the direct term; updating
        // first would shift the answer by one sample.
        double out = mech.d.re(0) * u[2 + k];
        for (int i = 0; i < n; ++i) {
            out += mech.c.re(std::int64_t(i)) * x[std::size_t(i)];
        }
        y1.re(std::int64_t(k)) = out;
        for (int i = 0; i < n; ++i) {
            double s = mech.b.re(std::int64_t(i)) * u[2 + k];
            for (int j = 0; j < n; ++j) {
                s += mech.a.re(i, j) * x[std::size_t(j)];
            }
            // Collected in a second vector because every row needs the old state; the swap then
            // makes it current without copying.
            next[std::size_t(i)] = s;
        }
        x.swap(next);
    }
    // A high-pass at the frequency limit takes out the drift both records share.
    const double hp_num[4] = {1, 2, 1, 0};
    // Flat rows of one row and two columns: the filter is s / (s + wc), with wc the frequency
    // limit in rad/s.
    const double hp_den[4] = {1, 2, 1, 2.0 * kPi * limit_hz};
    double hz_num[4], hz_den[4];
    if (const int status = tf_c2d(hz_num, hz_den, t, hp_num, hp_den); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix yf, y1f;
    // Both signals pass the same filter, so apart from start-up transients the relation between
    // them, which the ARX fit looks for, stays the same.
    if (const int status = filter_signal(yf, hz_num, hz_den, y); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = filter_signal(y1f, hz_num, hz_den, y1.data()); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix model, nr_dr[2];
    // The measured record is the output and the simulated one the input; exchanging them would fit
    // the inverse relation.
    if (const int status = arx_model(model, yf.data(), y1f.data(), order, order);
        status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = split_rows(model.data(), 2, nr_dr); status != DRIVEMATH_OK) {
        return status;
    }
    const int length = nr_dr[0].cols();
    std::vector<double> cn(std::size_t(length) + 2), cd(std::size_t(length) + 2);
    // The continuous form serves only to measure the low-frequency gain and find the poles; the
    // final model is built from the discrete coefficients in nr_dr.
    if (const int status = tf_d2c(cn.data(), cd.data(), t, nr_dr[0].data(), nr_dr[1].data());
        status != DRIVEMATH_OK) {
        return status;
    }
    const Poly two{kLowest, kTop};
    std::vector<double> g;
    if (const int status = gains_of(g, Poly(cn.begin() + 2, cn.end()), Poly(cd.begin() + 2, cd.end()), two);
        status != DRIVEMATH_OK) {
        return status;
    }
    const double g0 = g[0];
    Matrix den_roots;
    if (const int status = polynomial_roots(den_roots, cd.data()); status != DRIVEMATH_OK) {
        return status;
    }
    std::vector<double> sorted(den_roots.size());
    if (const int status = sort_by_modulus(den_roots.data(), sorted.data());
        status != DRIVEMATH_OK) {
        return status;
    }
    Dims dr;
    if (const int status = get_dims(sorted.data(), dr); status != DRIVEMATH_OK) {
        return status;
    }
    const View roots_view(sorted.data(), dr);
    const double w1 = complex_abs(roots_view.re(std::int64_t(0)), roots_view.im(std::int64_t(0)));
    // A first-order correction that keeps the mechanical model's low-frequency gain.
    const double big_g0 = std::pow(10.0, g0 / 20.0);
    // The correction (G s + b) / (s + b) has gain 1 at zero frequency and G far above its corners.
    // In both cases the higher corner is w1 and the other lies below it. With G = 2 and w1 = 10, a
    // = 5 and b = 10, giving (2s + 10) / (s + 10).
    const double a = g0 >= 0.0 ? w1 / big_g0 : w1;
    const double b = g0 >= 0.0 ? w1 : w1 * big_g0;
    Poly hn{b / a, b};
    const Poly hd{1.0, b};
    if (const int status = gains_of(g, hn, hd, two); status != DRIVEMATH_OK) {
        return status;
    }
    const double at_top = std::pow(10.0, g[1] / 20.0);
    // Scaling to gain 1 at the top frequency leaves about 1/G at the bottom, which cancels the
    // residual model's own low-frequency gain G.
    for (double& c : hn) {
        c /= at_top;
    }
    const Matrix hnm = row_of(hn), hdm = row_of(hd);
    double hzn[4], hzd[4];
    if (const int status = tf_c2d(hzn, hzd, t, hnm.data(), hdm.data()); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix num2, den2;
    // Multiplying the polynomials puts the correction and the ARX model in series as one discrete
    // transfer function.
    if (const int status = convolve(num2, hzn, nr_dr[0].data()); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = convolve(den2, hzd, nr_dr[1].data()); status != DRIVEMATH_OK) {
        return status;
    }
    bool untouched = false;
    return tf_to_ss(residual.a, residual.b, residual.c, residual.d, untouched, num2.data(),
                    den2.data());
}

// The gain beyond the phase crossover: from the first point whose three-point
// mean phase lies below -170 degrees to the end of the row.
double gain_beyond_crossover(const double* gain, const double* phase, int n) {
    // If the phase crosses nowhere, the search below covers just the last point of the row.
    int from = n + 1;
    for (int i = 3; i + 1 <= n + 1; ++i) {
        if ((phase[i - 1] + phase[i] + phase[i + 1]) * (1.0 / 3.0) < -170.0) {
            from = i;
            break;
        }
    }
    // Gains are in dB and the maximum starts at 0, so the result is at least 0 dB however low the
    // curve lies.
    double gmax = 0.0;
    for (int i = from; i <= n + 1; ++i) {
        gmax = std::max(gmax, gain[i]);
    }
    return gmax;
}

// Everything the later steps index without checking is settled here: record length, a positive
// sampling time, and gain, phase and frequency rows of one common length equal to n.
int check_f2dss(const double* u, const double* y, double t, const double* gain,
                const double* phase, const double* frequency, int n) {
    for (const double* r : {u, y}) {
        if (read_count(r[0]) != 1 || read_count(r[1]) != kRecordLength) {
            return DRIVEMATH_SHAPE_CLASS;
        }
    }
    if (!(t > 0.0)) {
        return DRIVEMATH_PARAMETER;
    }
    Dims dg, dp, df;
    for (auto [row, dims] : {std::pair{gain, &dg}, std::pair{phase, &dp}, std::pair{frequency, &df}}) {
        if (const int status = real_row_vector(row, *dims); status != DRIVEMATH_OK) {
            return status;
        }
    }
    if (dp.cols != dg.cols || df.cols != dg.cols) {
        return DRIVEMATH_SIZE;
    }
    if (n < 1) {
        return DRIVEMATH_PARAMETER;
    }
    return n == dg.cols ? DRIVEMATH_OK : DRIVEMATH_TOO_FEW_POINTS;
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

int32_t QzMx_F2DSS(FlatMatrix* a, FlatMatrix* b, FlatMatrix* c, FlatMatrix* d, double* scale,
                   double* gain_limit, const FlatMatrix* u, const FlatMatrix* y, double t,
                   const FlatMatrix* gain, const FlatMatrix* phase, const FlatMatrix* frequency,
                   int32_t n) {
    return guarded([&] {
        if (const int status = check_f2dss(u, y, t, gain, phase, frequency, n);
            status != DRIVEMATH_OK) {
            return status;
        }
        // One sixteenth of the sampling rate: t = 0.1 ms gives 625 Hz.
        double limit_hz = 0.0625 / t;
        StateSpace mech, residual, series;
        double q = 0.0;
        if (const int status = build_mechanical_model(mech, q, t, gain, frequency, n, limit_hz);
            status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = build_residual_model(residual, mech, u, y, t, kResidualOrder,
                                                    limit_hz);
            status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = ss_series(series, mech.a.data(), mech.b.data(), mech.c.data(),
                                         mech.d.data(), residual.a.data(), residual.b.data(),
                                         residual.c.data(), residual.d.data());
            status != DRIVEMATH_OK) {
            return status;
        }
        const double top = std::pow(10.0, gain_beyond_crossover(gain, phase, n) / 20.0);
        if (!(top > 0.0)) {
            return kStatusGainLimit;
        }
        // The gain limit leaves a tenth in hand below the reciprocal of the highest gain past the
        // crossover, corrected for q: 20 dB there and q = 0.5 give 0.9 / 10 / 0.5 = 0.18. The row
        // exists to test both values for finiteness at once.
        const Matrix scalars = row_of({q, 0.9 / top / q});
        if (const int status = write_results({{series.a, a}, {series.b, b}, {series.c, c},
                                              {series.d, d}});
            status != DRIVEMATH_OK) {
            return status;
        }
        // The four matrices are already written at this point; on failure just the two scalars
        // stay untouched.
        if (!scalars.all_finite()) {
            return int(DRIVEMATH_NO_RESULT);
        }
        *scale = q;
        *gain_limit = 0.9 / top / q;
        return int(DRIVEMATH_OK);
    });
}
