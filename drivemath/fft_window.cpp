// drivemath/fft_window.cpp
// Amplitude spectra of sampled signals: offset handling, window, transform.
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/fft.h"
#include "drivemath/last_result.h"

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

// The record window of one length and kind, kept for the next call: a
// spectrum of the same record length is the common case, and the window
// costs a cosine per sample.
std::shared_ptr<const std::vector<double>> cached_record_window(int window, std::size_t n) {
    static LastResult<std::pair<int, std::size_t>, std::vector<double>> last;
    return last.Get({window, n}, [&] {
        auto weights = std::make_shared<std::vector<double>>(n);
        for (std::size_t i = 0; i < n; ++i) {
            (*weights)[i] = record_window(window, i, n);
        }
        return weights;
    });
}

// The same window paired as the half-length transform of an even record
// takes its samples, (w(2i), w(2i+1)), and laid out in that transform's
// block order (rows samples to a block): the fill reads it in the order it
// writes, so only the record is read across.
std::shared_ptr<const std::vector<std::complex<double>>> cached_block_window(int window, std::size_t n,
                                                                             const double* w,
                                                                             std::size_t rows) {
    static LastResult<std::pair<int, std::size_t>, std::vector<std::complex<double>>> last;
    return last.Get({window, n}, [&] {
        const std::size_t half = n / 2;
        const std::size_t columns = half / rows;
        auto pairs = std::make_shared<std::vector<std::complex<double>>>(half);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t q = 0; q < columns; ++q) {
                const std::size_t i = r * columns + q;
                (*pairs)[q * rows + r] = {w[2 * i], w[2 * i + 1]};
            }
        }
        return pairs;
    });
}

// Largest sample magnitude for which no sum of the transform can overflow:
// every bin is a sum of n products with unit roots, and the split step adds
// two bins.
double largest_safe_sample(std::size_t n) {
    return std::numeric_limits<double>::max() / (4.0 * double(n));
}

// Amplitudes h |X(k)| / n of the windowed real record s(i) = (x(i) - shift)
// w(i), n even, from one complex transform of half the length: z(i) =
// s(2i) + j s(2i+1) has the transform Z, and X(k) = (Z(k) + conj Z(N-k)) / 2
// - j w^k (Z(k) - conj Z(N-k)) / 2 with N = n/2 and w = exp(-2 pi j / n).
// z is made in row 0's place (in the transposed order of a long transform),
// Z goes to row 1's, then the amplitudes of all n bins to row 0 (bin n - k
// has the amplitude of bin k).
void real_amplitudes(double* row0, double* row1, const double* x, const double* w, int window, double shift,
                     std::size_t n, double h) {
    const std::size_t half = n / 2;
    auto* z = reinterpret_cast<std::complex<double>*>(row0);
    auto* spectrum = reinterpret_cast<std::complex<double>*>(row1);
    auto sample = [&](std::size_t i) {
        return std::complex<double>((x[2 * i] - shift) * w[2 * i],
                                    (x[2 * i + 1] - shift) * w[2 * i + 1]);
    };
    if (const std::size_t rows = fft::block_length(half); rows != 0) {
        const std::size_t columns = half / rows;
        const auto pairs = cached_block_window(window, n, w, rows);
        const std::complex<double>* paired = pairs->data();
        constexpr std::size_t kTile = 16;
        for (std::size_t r0 = 0; r0 < rows; r0 += kTile) {
            const std::size_t r1 = std::min(rows, r0 + kTile);
            for (std::size_t q = 0; q < columns; ++q) {
                for (std::size_t r = r0; r < r1; ++r) {
                    const std::size_t i = r * columns + q;
                    const std::complex<double> weight = paired[q * rows + r];
                    z[q * rows + r] = std::complex<double>((x[2 * i] - shift) * weight.real(),
                                                           (x[2 * i + 1] - shift) * weight.imag());
                }
            }
        }
        fft::forward_from_blocks(z, spectrum, half);
    } else {
        for (std::size_t i = 0; i < half; ++i) {
            z[i] = sample(i);
        }
        fft::forward(z, spectrum, half);
    }
    // Bins k and N - k come from the same two values Z(k) and Z(N - k), and
    // w^(N-k) = -conj w^k: one pass over the first quarter of the roots.
    const auto roots = fft::quarter_turn_roots(n);
    const double scale = 0.5 * h / double(n);
    auto amplitude = [scale](std::complex<double> a, std::complex<double> b,
                             std::complex<double> r) {
        const std::complex<double> sum = a + b;
        const std::complex<double> diff = a - b;
        // sum - j r diff
        const double re = sum.real() + (r.real() * diff.imag() + r.imag() * diff.real());
        const double im = sum.imag() - (r.real() * diff.real() - r.imag() * diff.imag());
        return scale * std::sqrt(re * re + im * im);
    };
    auto put = [&](std::size_t k, double value) {
        row0[k] = value;
        if (k > 0 && k < n - k) {
            row0[n - k] = value;
        }
    };
    for (std::size_t k = 0; 2 * k <= half; ++k) {
        const std::complex<double> low = spectrum[k];
        const std::complex<double> high = spectrum[k == 0 ? 0 : half - k];
        const std::complex<double> r = (*roots)[k];
        put(k, amplitude(low, std::conj(high), r));
        if (2 * k < half) {
            // Bin N - k; for k = 0 that is bin N, from Z(0) alone.
            put(half - k, amplitude(high, std::conj(low), -std::conj(r)));
        }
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
    const double bin = kTwoPi / (double(n) * dt);
    // Frequencies grow with the bin: the last one decides for all.
    if (!std::isfinite(bin * double(n))) {
        return DRIVEMATH_NO_RESULT;
    }
    const double* samples = x + 2;
    // One pass finds the mean and whether the samples are small enough that
    // no amplitude can come out infinite (a NaN fails too): windows weigh at
    // most 1, so |(s - shift) w| <= |s| + |shift|.
    const double limit = 0.5 * largest_safe_sample(n);
    bool bounded = true;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += samples[i];
        bounded &= std::fabs(samples[i]) <= limit;
    }
    double shift = offset_mode == 1 ? offset : 0.0;
    if (offset_mode == 2) {
        shift = sum / double(n);
    }
    bounded &= std::fabs(shift) <= limit;
    const auto weights = cached_record_window(window, n);
    const double* w = weights->data();
    const double h = amplitude_factor(window);

    // The common case works in the caller's result, 2n doubles behind the
    // header. That needs an even length and bounded samples, since nothing
    // may be written when there is no result.
    if (n % 2 == 0 && bounded) {
        double* row0 = out + 2;
        double* row1 = out + 2 + n;
        real_amplitudes(row0, row1, samples, w, window, shift, n, h);
        for (std::size_t k = 0; k < n; ++k) {
            row1[k] = bin * double(k + 1);
        }
        out[0] = 2.0;
        out[1] = double(n);
        return DRIVEMATH_OK;
    }

    std::vector<std::complex<double>> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = (samples[i] - shift) * w[i];
    }
    fft::forward(s.data(), n);
    const double scale = h / double(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double amplitude = scale * std::abs(s[k]);
        if (!std::isfinite(amplitude)) {
            return DRIVEMATH_NO_RESULT;
        }
        s[k] = {amplitude, 0.0};
    }
    out[0] = 2.0;
    out[1] = double(n);
    for (std::size_t k = 0; k < n; ++k) {
        out[2 + k] = s[k].real();
        out[2 + n + k] = bin * double(k + 1);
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
