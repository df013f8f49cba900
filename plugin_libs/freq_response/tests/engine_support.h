// plugin_libs/freq_response/tests/engine_support.h
// Shared by the engine's tests and its benchmark: responses made from
// formulas, and sampled records of a known discrete-time loop.
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "matwrap/matrix.h"
#include "plugin_libs/freq_response/freq_rsps.h"

namespace freqrsps_test {

// The engine with its last responses reachable, as a measurement leaves them.
class Engine : public freqrsps::CFreqRsps {
public:
    void SetOpen(const CMatrix& open) { m_mOpen = open; }
    void SetClosed(const CMatrix& closed) { m_mClosed = closed; }
};

// n frequencies spaced evenly on a log scale from f0 to f1.
inline std::vector<double> log_frequencies(double f0, double f1, int n) {
    std::vector<double> f(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = f0 * std::pow(f1 / f0, i / (n - 1.0));
    return f;
}

// A 3-row response over the given frequencies from a complex function of frequency [Hz].
inline CMatrix response_of(const std::vector<double>& f, const std::function<std::complex<double>(double)>& h) {
    CMatrix m(3, static_cast<int>(f.size()));
    double previous = 0.0;
    for (int i = 0; i < m.Col(); ++i) {
        const std::complex<double> v = h(f[static_cast<std::size_t>(i)]);
        m[0][i] = f[static_cast<std::size_t>(i)];
        m[1][i] = 20.0 * std::log10(std::abs(v));
        double phase = std::arg(v) * 180.0 / std::numbers::pi;
        if (i > 0) {
            while (phase - previous > 180.0) phase -= 360.0;
            while (phase - previous < -180.0) phase += 360.0;
        }
        m[2][i] = previous = phase;
    }
    return m;
}

// A corner of a hand-made response: frequency [Hz], gain [dB], phase [deg].
struct Corner {
    double f, gain, phase;
};

// A 3-row response over the given frequencies, gain and phase running
// straight (in log frequency) from corner to corner; the corners span them.
inline CMatrix piecewise_response(const std::vector<double>& f, const std::vector<Corner>& corners) {
    CMatrix m(3, static_cast<int>(f.size()));
    std::size_t k = 1;
    for (int i = 0; i < m.Col(); ++i) {
        const double x = f[static_cast<std::size_t>(i)];
        while (k + 1 < corners.size() && corners[k].f < x) ++k;
        const Corner &a = corners[k - 1], &b = corners[k];
        const double t = std::log(x / a.f) / std::log(b.f / a.f);
        m[0][i] = x;
        m[1][i] = a.gain + t * (b.gain - a.gain);
        m[2][i] = a.phase + t * (b.phase - a.phase);
    }
    return m;
}

// A response of constant gain [dB] and phase [deg].
inline CMatrix constant_response(const std::vector<double>& f, double gain, double phase) {
    CMatrix m(3, static_cast<int>(f.size()));
    for (int i = 0; i < m.Col(); ++i) {
        m[0][i] = f[static_cast<std::size_t>(i)];
        m[1][i] = gain;
        m[2][i] = phase;
    }
    return m;
}

// A velocity loop stepped at the base rate: a PI controller on an
// integrating plant, L(z) = Kp (1 + Ki T / (1 - z^-1)) T z^-1 / (1 - z^-1).
// The command is an M-sequence held for 2^exponent periods; every
// 2^exponent-th period is sampled. Rows: command, feedback.
struct LoopModel {
    double rate = 4500.0;  // Hz
    double kp = 600.0;     // 1/s: the loop crosses 0 dB near kp / (2 pi)
    double ki = 150.0;     // rad/s, the integral corner

    std::complex<double> open_loop(double f) const {
        const double t = 1.0 / rate;
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f * t);
        const std::complex<double> integrate = t * z1 / (1.0 - z1);
        return kp * (1.0 + ki * t / (1.0 - z1)) * integrate;
    }

    CMatrix record(int points, int exponent) const {
        CMatrix m(2, points);
        const double t = 1.0 / rate;
        const int hold = 1 << exponent;
        std::uint32_t lfsr = 1;
        double bit = 1.0, y = 0.0, integral = 0.0;
        for (int k = 0, sample = 0; sample < points; ++k) {
            if (k % hold == 0) {
                const std::uint32_t out = lfsr & 1u;
                lfsr = (lfsr >> 1) ^ (out != 0 ? 0x500u : 0u);  // 11 stages, x^11 + x^9 + 1
                bit = out != 0 ? 1.0 : -1.0;
            }
            const double e = bit - y;
            integral += ki * t * e;
            const double u = kp * (e + integral);
            if (k % hold == 0) {
                m[0][sample] = bit;
                m[1][sample] = y;
                ++sample;
            }
            y += t * u;
        }
        return m;
    }
};

}  // namespace freqrsps_test
