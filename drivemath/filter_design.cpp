// drivemath/filter_design.cpp
// Second-order filters of a servo amplifier: fixed-point coefficients of a
// section at 9 kHz, a closed-form parameter pair, and the search for the
// largest low-frequency boost a PI loop keeps its phase with.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/frequency_response.h"

namespace drivemath {
namespace {

// Computes scaled coefficients for a pair of second-order sections, a two-value closed form, and a
// search for the largest boost factor that passes a phase test. The search thins the caller's
// response to one band, adds the PI loop and a first-order lag in dB and degrees, then tries
// factor after factor in find_filter_frequency, whole steps first and bisection after. Results
// reach the caller's outputs only once the checks or the search are done.
constexpr int kStatusBadArgument = 13;
constexpr double kSqrt2 = std::numbers::sqrt2;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kInitialFilterFrequency = 62.83185307179586;  // 10 Hz
constexpr double kTopOfSearch = 3141.592653589793;             // 500 Hz

struct Response {
    std::vector<double> gain, phase;
};

// num/den (highest power first) at s = j w: gain in dB, phase in degrees made continuous.
Response eval_rational_response(const std::vector<double>& num, const std::vector<double>& den,
                                const std::vector<double>& w) {
    Response r{std::vector<double>(w.size()), std::vector<double>(w.size())};
    auto at = [](const std::vector<double>& p, cplx s) {
        cplx v = 0.0;
        for (double c : p) {
            v = v * s + c;
        }
        return v;
    };
    for (std::size_t k = 0; k < w.size(); ++k) {
        const cplx s(0.0, w[k]);
        const cplx n = at(num, s);
        const cplx d = at(den, s);
        r.gain[k] = 20.0 * std::log10(std::abs(n) / std::abs(d));
        // Multiplying by conj(d) gives the angle of n/d without a division.
        const cplx q = n * std::conj(d);
        r.phase[k] = std::atan2(q.imag(), q.real()) * kDegreesPerRadian;
    }
    // A positive start is taken as a lag of more than half a turn: 170 becomes -190. This has to
    // come before the unwrapping, or only the first point would move.
    if (!r.phase.empty() && r.phase[0] > 0.0) {
        r.phase[0] -= 360.0;
    }
    unwrap_jumps(r.phase.data(), std::int64_t(r.phase.size()));
    return r;
}

// Filled once by RaduOptParam and shared by all trials. The three vectors run in parallel, and
// leaving them empty makes every trial fail. slope is the share of the phase margin that the
// filters may use up.
struct Search {
    std::vector<double> w;             // the selected frequencies
    std::vector<double> gain, phase;   // open loop there
    double wa = 0, tc = 0, slope = 0, f0 = 0;
};

// Returns the first selected frequency whose section passes at the tested points, or 0.0 for none.
// Zero cannot be a hit, since candidates below 50 are skipped.
double find_filter_frequency(const Search& s, double x) {
    const double wi = 1000.0 / s.tc;
    // This is (s + x wa)(s + x wi) / ((s + wa)(s + wi)): it moves the loop's zeros up by x, for a
    // gain of x squared at low frequencies and 1 at high ones.
    const Response fx = eval_rational_response({1.0, x * s.wa + x * wi, x * s.wa * x * wi},
                                               {1.0, s.wa + wi, s.wa * wi}, s.w);
    const int n = int(s.w.size());
    for (int i = 0; i < n; ++i) {
        const double w = s.w[std::size_t(i)];
        if (w < x * s.f0 || w < 50.0) {
            continue;
        }
        // Adds a gain of x well below w and 1 well above, so the whole low-frequency boost is x
        // cubed, 8 for x = 2.
        const Response lag =
            eval_rational_response({1.0, kSqrt2 * w, x * w * w}, {1.0, kSqrt2 * w, w * w}, s.w);
        bool passes = true;
        // The end points are not tested; with fewer than three points the first eligible candidate
        // passes.
        for (int p = 1; p <= n - 2 && passes; ++p) {
            const auto k = std::size_t(p);
            const double phase = s.phase[k];
            const double pf = fx.phase[k];
            const double pn = lag.phase[k];
            const double gx = s.gain[k] + fx.gain[k] + lag.gain[k];
            if (phase < -175.0) {
                continue;
            }
            if (p > n / 2 && phase < -150.0) {
                // Both filters together may use the share: at -160 degrees and slope 0.5 the
                // margin is 20, so pf + pn must not fall below -10.
                passes = !(-s.slope * (phase + 180.0) - pf > pn);
            } else if (phase + pf > -175.0) {
                // Here the section is held to a share of what the boost leaves: phase -120, pf -20
                // and slope 0.5 leave 40 degrees, so pn may go down to -20.
                passes = !(-s.slope * (phase + pf + 180.0) > pn);
            }
            // Within 6 dB of the gain crossover the joint limit applies as well.
            if (passes && std::fabs(gx) < 6.0) {
                passes = !(-s.slope * (phase + 180.0) - pf > pn);
            }
        }
        if (passes) {
            return w;
        }
    }
    return 0.0;
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

int32_t filt_param(double r, double wc, double* record) {
    // The second section's frequency is wc * sqrt(r).
    if (!(r > 0.0)) {
        return kStatusBadArgument;
    }
    const double k = 1.0 / std::sqrt(2.0);
    const double t1 = wc / 18000.0;
    const double t2 = wc * std::sqrt(r) / 18000.0;
    const double alpha1 = k * std::sin(t1);
    const double d1 = 1.0 - std::cos(t1);
    const double b0 = (1.0 + alpha1) / d1, b1 = -2.0 * std::cos(t1) / d1, b2 = (1.0 - alpha1) / d1;
    const double alpha2 = std::sin(t2) * k / std::sqrt(r);
    const double d2 = 1.0 - std::cos(t2);
    const double a0 = (1.0 + alpha2) / d2, a1 = -2.0 * std::cos(t2) / d2, a2 = (1.0 - alpha2) / d2;
    // Dividing by 1 - cos makes each coefficient set add up to 2, so g is 1 apart from rounding.
    const double sum = b0 + b1 + b2;
    const double g = (a0 + a1 + a2) / sum;
    const double c0 = (a0 - g * b0) / b0;
    const double c2 = -(a2 - g * b2) / b0;
    const double l = sum / b0;
    const double h = (b0 - b2) / b0;
    // The exponents keep the scaled values within 2^15. If |c0| + |c2| is 3, the logarithm rounds
    // up to 2, q2 is 6, and 3 * 2^13 = 24576.
    const double q1 = 5.0 - std::ceil(std::log2(2.0 * std::fabs(h) + std::fabs(l)));
    // With r = 1 both sections coincide and c0 and c2 vanish; the fixed 13 avoids the logarithm of
    // zero.
    const double q2 = std::fabs(c0) + std::fabs(c2) < 1e-10
                          ? 13.0
                          : 8.0 - std::ceil(std::log2(std::fabs(c0) + std::fabs(c2)));
    // Also catches wc = 0, where the division by d1 = 0 ends in NaN.
    if (!std::isfinite(q1) || !std::isfinite(q2) || !std::isfinite(c0) || !std::isfinite(c2) ||
        !std::isfinite(l) || !std::isfinite(h)) {
        return DRIVEMATH_NO_RESULT;
    }
    const int shift = std::min({int(q1), 13, int(q2)});
    record[0] = shift;
    // The added half makes a later floor round to nearest; the fraction is still in the record.
    record[1] = c0 * std::ldexp(1.0, shift + 7) + 0.5;
    record[2] = c2 * std::ldexp(1.0, shift + 7) + 0.5;
    record[3] = l * std::ldexp(1.0, shift + 10) + 0.5;
    record[4] = h * 1024.0 + 0.5;
    return DRIVEMATH_OK;
}

int32_t RaduOptParam1(double a, double b, double c, double* first, double* second) {
    // a divides the second result.
    if (!(a > 0.0) || !(b >= 0.0) || !(c > 0.0)) {
        // Written as negated comparisons so that NaN is rejected too.
        return kStatusBadArgument;
    }
    const double r1 = 4.0 * b + 1.0;
    const double r2 = 2.0 * kSqrt2 * r1 * c / a;
    if (!std::isfinite(r1) || !std::isfinite(r2)) {
        return DRIVEMATH_NO_RESULT;
    }
    *first = r1;
    *second = r2;
    return DRIVEMATH_OK;
}

int32_t RaduOptParam(const double* gain, const double* phase, const double* frequency,
                     int32_t count, double wa, double kv, double tc, double kp, double slope,
                     double* factor, double* filter_frequency, double wf) {
    if (!(count > 0) || !(wa > 0.0) || !(kv > 0.0) || !(tc > 0.0) || !(kp > 0.0) ||
        !(slope >= 0.0)) {
        return kStatusBadArgument;
    }
    return guarded([&] {
        // Geometric mean of the loop's two zeros, wa and 1000 / tc; the band starts at the first
        // frequency not below it.
        const double w0 = std::sqrt(wa * 1000.0 / tc);
        int i = 0;
        while (i < count && frequency[i] < w0) {
            ++i;
        }
        Search s;
        s.wa = wa;
        s.tc = tc;
        s.slope = slope;
        if (i < count) {
            int j = i;
            while (j < count - 1 && frequency[j] < kTopOfSearch) {
                ++j;
            }
            const int m = j - i + 1;
            // Thins the band to at most about 150 points: m = 301 gives step 3 and 101 points.
            const int step = int(std::ceil(m * 0.006666666666666667));
            const int points = int(std::ceil(double(m) / step));
            for (int k = 0, at = i; k < points && at < count; ++k, at += step) {
                s.w.push_back(frequency[at]);
                s.gain.push_back(gain[at]);
                s.phase.push_back(phase[at]);
            }
            s.f0 = frequency[i];
            const double wi = 1000.0 / tc;
            const Response loop = eval_rational_response(
                {kv * kp, kv * kp * (wa + wi), kv * kp * wa * wi}, {1.0, 0.0, 0.0}, s.w);
            const Response lag = eval_rational_response({wf}, {1.0, wf}, s.w);
            for (std::size_t k = 0; k < s.w.size(); ++k) {
                s.gain[k] += loop.gain[k] + lag.gain[k];
                s.phase[k] += loop.phase[k] + lag.phase[k];
            }
        }
        double f = kInitialFilterFrequency;
        int hi = 8;
        for (int x = 2; x <= 7; ++x) {
            const double found = find_filter_frequency(s, x);
            if (found == 0.0) {
                hi = x;
                break;
            }
            f = found;
        }
        // lo is the last factor that passed, or an untried 1 when 2 already failed; then f stays
        // at its initial value unless a pass below succeeds.
        double lo = hi - 1;
        double top = hi;
        // Four halvings narrow the unit interval to 1/16, so the factor never exceeds 7.9375. f
        // moves only together with lo, which keeps the two results a matching pair.
        for (int pass = 0; pass < 4; ++pass) {
            const double x = (lo + top) / 2.0;
            const double found = find_filter_frequency(s, x);
            if (found != 0.0) {
                f = found;
                lo = x;
            } else {
                top = x;
            }
        }
        *factor = lo;
        *filter_frequency = f;
        return int(DRIVEMATH_OK);
    });
}
