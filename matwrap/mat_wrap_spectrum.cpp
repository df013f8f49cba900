// matwrap/mat_wrap_spectrum.cpp
// The difference-equation filter, the spectrum of one record, and the
// averaged auto and cross spectral densities and the coherence built on
// overlapping segments of 256 samples.
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "matwrap/mat_wrap.h"

namespace matwrap::detail {
namespace {

constexpr int kSegment = 256;
constexpr int kHop = 128;
constexpr int kBins = 128;
constexpr double kDensityScale = 1.0 / 65536.0;  // 1 / 256^2
constexpr double kMagnitudeFloor = -200.0;
constexpr int kFftMode = 12;  // Hann window, mean removed

// Triangular weights: j/128 rising, (255 - j)/128 falling, 0 outside the segment.
double parzen_weight(int j) {
    if (j < 0 || j >= kSegment) return 0.0;
    return (j < kHop ? j : (kSegment - 1 - j)) / static_cast<double>(kHop);
}

using Spectrum = std::array<std::complex<double>, kSegment>;

// The segment's transform, after the same windows the spectrum of a segment
// gets: the triangular weight, then the mean removed and the Hann window.
// Unscaled: X(k) = sum of s(n) exp(-2 pi j n k / 256).
Spectrum segment_spectrum(const double* samples) {
    static const std::array<std::complex<double>, kSegment> twiddle = [] {
        std::array<std::complex<double>, kSegment> w{};
        for (int m = 0; m < kSegment; ++m) w[m] = std::polar(1.0, -2.0 * std::numbers::pi * m / kSegment);
        return w;
    }();
    std::array<double, kSegment> s{};
    double mean = 0.0;
    for (int n = 0; n < kSegment; ++n) {
        s[n] = parzen_weight(n) * samples[n];
        mean += s[n];
    }
    mean /= kSegment;
    for (int n = 0; n < kSegment; ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (kSegment - 1));
        s[n] = (s[n] - mean) * hann;
    }
    Spectrum x{};
    for (int k = 0; k < kSegment; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < kSegment; ++n) sum += s[n] * twiddle[(n * k) % kSegment];
        x[k] = sum;
    }
    return x;
}

// Mean over the segments of the one-sided cross spectrum X conj(Y): bin i
// is paired with its mirror 256 - i, whose product is conjugated back so
// that the pair adds up rather than cancelling its imaginary part. Both
// records are read over the length they have in common; fewer than 256
// samples give no bins.
std::vector<std::complex<double>> averaged_cross(const CMatrix& x, const CMatrix& y) {
    const double* xs = x.ValPtr(0);
    const double* ys = y.ValPtr(0);
    if (xs == nullptr || ys == nullptr) return {};
    const int n = std::min(x.Col(), y.Col());
    const int segments = n / kHop - 1;
    if (segments < 1) return {};
    std::vector<std::complex<double>> sum(kBins);
    const bool same = xs == ys;
    for (int k = 0; k < segments; ++k) {
        const Spectrum sx = segment_spectrum(xs + k * kHop);
        const Spectrum sy = same ? sx : segment_spectrum(ys + k * kHop);
        for (int i = 0; i < kBins; ++i) {
            std::complex<double> p = sx[i] * std::conj(sy[i]);
            if (i > 0 && i < kBins - 1) p += std::conj(sx[kSegment - i] * std::conj(sy[kSegment - i]));
            sum[i] += p;
        }
    }
    for (auto& v : sum) v /= static_cast<double>(segments);
    return sum;
}

// The density layout: row 0 the bin frequencies i / (256 t), row 1 the values.
int write_density(CMatrix* out, const std::vector<std::complex<double>>& bins, double t, int cols) {
    if (bins.empty()) {
        out->DataFree();
        return CMatWrap::kStatusShort;
    }
    CMatrix result(2, cols);
    if (result.ValPtr(0) == nullptr) {
        out->DataFree();
        return CMatWrap::kStatusBadInput;
    }
    for (int i = 0; i < kBins; ++i) {
        result[0][i] = i / (kSegment * t);
        result[1][i] = std::abs(bins[i]) * kDensityScale;
    }
    *out = std::move(result);
    return 0;
}

}  // namespace
}  // namespace matwrap::detail

using namespace matwrap::detail;

void CMatWrap::ParzenWindow(CMatrix* out, const CMatrix& in) {
    CMatrix result(in);
    for (int r = 0; r < result.Row(); ++r) {
        double* row = result.ValPtr(r);
        if (row == nullptr) break;
        for (int j = 0; j < result.Col(); ++j) row[j] *= parzen_weight(j);
    }
    *out = std::move(result);
}

int CMatWrap::DigitalFilter(CMatrix* out, CMatrix* b, CMatrix* a, const CMatrix& x) const {
    // A refused filter leaves out as it was: the caller keeps the unfiltered record.
    const auto fail = [] { return kStatusBadInput; };
    if (x.ValPtr(0) == nullptr || b->Row() != 1 || a->Row() != 1) return fail();
    double* bv = b->ValPtr(0);
    double* av = a->ValPtr(0);
    if (bv == nullptr || av == nullptr) return fail();
    const int nb = b->Col(), na = a->Col();
    // The first lag at which the denominator has a coefficient; numerator
    // terms before it would have nothing to divide by.
    int first = 0;
    while (true) {
        if (first >= na || first >= nb) return fail();
        if (av[first] != 0.0) break;
        if (bv[first] != 0.0) return fail();
        ++first;
    }
    for (int j = 0; j < na; ++j) av[j] = first + j < na ? av[first + j] : 0.0;
    for (int j = 0; j < nb; ++j) bv[j] = first + j < nb ? bv[first + j] : 0.0;

    const int rows = x.Row(), n = x.Col();
    CMatrix y(rows, n);
    if (y.ValPtr(0) == nullptr) return fail();
    for (int r = 0; r < rows; ++r) {
        const double* xr = x.ValPtr(r);
        double* yr = y.ValPtr(r);
        for (int k = 0; k < n; ++k) {
            double sum = 0.0;
            for (int j = 0; j <= std::min(k, nb - 1); ++j) sum += bv[j] * xr[k - j];
            for (int j = 1; j <= std::min(k, na - 1); ++j) sum -= av[j] * yr[k - j];
            yr[k] = sum / av[0];
        }
    }
    *out = std::move(y);
    return 0;
}

int CMatWrap::Fft(CMatrix* out, const CMatrix& x, const double& t) const {
    // A failure leaves out as the caller had it: the spectrum is made aside.
    CMatrix spectrum(0, 0);
    const int status = FftWinOffset(&spectrum, x, 0.0, kFftMode, t);
    if (status != 0) return status;
    const int n = spectrum.Col();
    CMatrix result(5, n);
    if (result.ValPtr(0) == nullptr) return kStatusBadInput;
    for (int k = 0; k < n; ++k) {
        result[0][k] = std::max(spectrum[0][k], kMagnitudeFloor);
        result[2][k] = spectrum[1][k];
    }
    *out = std::move(result);
    return 0;
}

int CMatWrap::CalcSpectorDensity(CMatrix* const out, const CMatrix& x, const double& t) const {
    return write_density(out, averaged_cross(x, x), t, kBins);
}

int CMatWrap::CalcCrossSpectorDensity(CMatrix* const out, const CMatrix& x, const CMatrix& y,
                                      const double& t) const {
    // 255 columns; those past the 128 bins stay 0.
    return write_density(out, averaged_cross(x, y), t, 2 * kBins - 1);
}

int CMatWrap::CalcCoherence(CMatrix* const out, const CMatrix& x, const CMatrix& y, const double& t) const {
    // All three densities over the samples both records have, so that the
    // coherence stays within 0 ... 1.
    const std::vector<std::complex<double>> pxy = averaged_cross(x, y);
    if (pxy.empty()) {
        out->ReNew(2, 0);
        return 0;
    }
    const int n = std::min(x.Col(), y.Col());
    const CMatrix xs = x(0, 0, 0, n - 1);
    const CMatrix ys = y(0, 0, 0, n - 1);
    const std::vector<std::complex<double>> pxx = averaged_cross(xs, xs);
    const std::vector<std::complex<double>> pyy = averaged_cross(ys, ys);
    CMatrix result(2, kBins);
    if (result.ValPtr(0) == nullptr) {
        out->DataFree();
        return kStatusBadInput;
    }
    for (int i = 0; i < kBins; ++i) {
        const double cross = std::abs(pxy[i]) * kDensityScale;
        const double px = std::abs(pxx[i]) * kDensityScale;
        const double py = std::abs(pyy[i]) * kDensityScale;
        result[0][i] = i / (kSegment * t);
        // A bin with no power in either record has no defined coherence: 0.
        result[1][i] = (px > 0.0 && py > 0.0) ? cross * cross / px / py : 0.0;
    }
    *out = std::move(result);
    return 0;
}
