// drivemath/fft_window.cpp
// Amplitude spectra of sampled signals: offset handling, window, transform.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/fft.h"

namespace drivemath {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum Window { kRectangular = 0, kHann = 1, kHamming = 2, kHammingSinc = 3 };

// Weight of sample i of n for fft_win_offset; the window runs over the whole
// record, from its first sample to its last.
double record_window(int window, std::size_t i, std::size_t n) {
    const double m = std::cos(kTwoPi * double(i) / double(n - 1));
    switch (window) {
    case kHann: return 0.5 - 0.5 * m;
    case kHamming: return 0.54 - 0.46 * m;
    case kHammingSinc: {
        // sin(v) / (v - 2 pi) is the sinc centred on the middle of the record.
        const double hamming = 0.54 - 0.46 * m;
        if (2 * i == n - 1) {
            return hamming;
        }
        const double v = 2.0 * kTwoPi * double(i) / double(n - 1);
        return hamming * std::sin(v) / (v - kTwoPi);
    }
    default: return 1.0;
    }
}

// Amplitude factor that makes a sine of amplitude A read as A under the window.
double amplitude_factor(int window) {
    switch (window) {
    case kHann:
    case kHamming: return 4.0;
    case kHammingSinc: return 8.0;
    default: return 2.0;
    }
}

// Weight of sample k of fft_win's window, centred at floor(n/2) - 1.
double centred_window(int window, std::size_t k, std::size_t n) {
    const double t = double(std::int64_t(k) + 1 - std::int64_t(n / 2));
    const double c = std::cos(kTwoPi * t / double(n));
    switch (window) {
    case kHann: return 0.5 + 0.5 * c;
    case kHamming: return 0.54 + 0.46 * c;
    case kHammingSinc: {
        const double hamming = 0.54 + 0.46 * c;
        if (t == 0.0) {
            return hamming;
        }
        const double v = 2.0 * kTwoPi * t / double(n);
        return hamming * std::sin(v) / v;
    }
    default: return 1.0;
    }
}

int spectrum_with_offset(double* out, const double* x, double offset, int mode, double dt) {
    Dims d;
    int shape = 0;
    if (const int status = get_shape(x, d, shape); status != DRIVEMATH_OK) {
        return status;
    }
    if (shape != kRowVector && shape != kColumnVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    const std::size_t n = std::size_t(d.count());
    const int offset_mode = mode % 10;
    const int window = (mode / 10) % 10;
    if (mode < 0 || offset_mode > 2 || window > 3) {
        return DRIVEMATH_PARAMETER;
    }
    // dt = 0 would label every bin with an infinite frequency.
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        return DRIVEMATH_PARAMETER;
    }
    Matrix centred;
    const double* samples = x + 2;
    const double shift = offset_mode == 1 ? offset : 0.0;
    if (offset_mode == 2) {
        if (const int status = remove_mean(centred, x); status != DRIVEMATH_OK) {
            return status;
        }
        samples = centred.data() + 2;
    }
    std::vector<std::complex<double>> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = (samples[i] - shift) * record_window(window, i, n);
    }
    fft::forward(s.data(), n);
    const double h = amplitude_factor(window) / double(n);
    const double bin = kTwoPi / (double(n) * dt);
    for (std::size_t k = 0; k < n; ++k) {
        const double amplitude = h * std::abs(s[k]);
        const double frequency = bin * double(k + 1);
        if (!std::isfinite(amplitude) || !std::isfinite(frequency)) {
            return DRIVEMATH_NO_RESULT;
        }
        s[k] = {amplitude, frequency};
    }
    out[0] = 2.0;
    out[1] = double(n);
    for (std::size_t k = 0; k < n; ++k) {
        out[2 + k] = s[k].real();
        out[2 + n + k] = s[k].imag();
    }
    return DRIVEMATH_OK;
}

int windowed_spectrum(double* out, const double* x, double mode, double dt) {
    const int rows = read_count(x[0]);
    const int cols = read_count(x[1]);
    // One sample leaves nothing after the mean is taken and no half-record to scale by.
    if (rows <= 0 || cols <= 0) {
        return DRIVEMATH_NOT_VECTOR;
    }
    if (cols < 2) {
        return DRIVEMATH_NOT_VECTOR;
    }
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        return DRIVEMATH_PARAMETER;
    }
    const int window = read_count(mode);
    const std::size_t n = std::size_t(cols);
    std::vector<double> s(n);
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        s[k] = x[2 + k] * centred_window(window, k, n);
        sum += s[k];
    }
    const double mean = sum / double(n);
    std::size_t length = n;
    if (n > 256) {
        length = 256;
        while (length * 2 <= n) {
            length *= 2;
        }
    }
    std::vector<std::complex<double>> spectrum(length);
    for (std::size_t k = 0; k < length; ++k) {
        spectrum[k] = s[k] - mean;
    }
    fft::forward(spectrum.data(), length);
    // Amplitudes are scaled by half the record, also when only a part of it is transformed.
    const double half = double(n / 2);
    const double bin = kTwoPi / (double(length) * dt);
    double* row0 = out + 2;
    double* row2 = out + 2 + 2 * length;
    double* row3 = out + 2 + 3 * length;
    double* row4 = out + 2 + 4 * length;
    for (std::size_t k = 0; k < length; ++k) {
        if (!std::isfinite(std::abs(spectrum[k]) / half) ||
            !std::isfinite(bin * double(k + 1))) {
            return DRIVEMATH_NO_RESULT;
        }
    }
    out[0] = 5.0;
    out[1] = double(length);
    for (std::size_t k = 0; k < length; ++k) {
        row0[k] = std::abs(spectrum[k]) / half;
        row2[k] = bin * double(k + 1);
        row3[k] = spectrum[k].real();
        row4[k] = spectrum[k].imag();
    }
    return DRIVEMATH_OK;
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

int32_t fft_win_offset(FlatMatrix* out, const FlatMatrix* x, double offset, int32_t mode,
                       double dt) {
    return guarded([&] { return spectrum_with_offset(out, x, offset, mode, dt); });
}

int32_t fft_win(FlatMatrix* out, const FlatMatrix* x, double mode, double dt) {
    return guarded([&] { return windowed_spectrum(out, x, mode, dt); });
}
