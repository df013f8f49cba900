// Digital filter, spectrum, densities and coherence.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "signal_support.h"

namespace {

using namespace matwrap_test;

using Spectra = BoundTest;

// Runs the wrapper's filter and spectral functions on records whose outcome is known beforehand:
// difference equations that can be solved by hand, a cosine placed exactly on a frequency bin, and
// noisy data from a seeded generator. The filter cases give coefficients and input as matrix
// strings with the expected status and output. Tests check the status and also the fate of the
// output: a refused filter or transform keeps the old content, while a record too short for a
// density empties it.
struct FilterCase {
    const char* b;
    const char* a;
    const char* x;
    int status;
    std::vector<double> y;
};

class DigitalFilter : public Spectra, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DigitalFilter, SolvesTheDifferenceEquationFromRest) {
    const auto& c = GetParam();
    // The output starts as 9 9, so a refused call that leaves it alone can be told from one that
    // clears it.
    CMatrix b(c.b), a(c.a), out("9 9");
    EXPECT_EQ(wrap_.DigitalFilter(&out, &b, &a, CMatrix(c.x)), c.status);
    const std::vector<double> y = values(out);
    ASSERT_EQ(y.size(), c.y.size());
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.y[i], 1e-12) << i;
}

// With a = 1 -0.5 the equation is y(k) = x(k) + 0.5 y(k-1), so a unit pulse gives 1, 0.5, 0.25,
// 0.125. A leading zero shared by b and a is dropped, but one in a alone is refused.
INSTANTIATE_TEST_SUITE_P(Cases, DigitalFilter,
                         ::testing::Values(FilterCase{"1", "1", "1 2 3; 4 5 6", 0, {1, 2, 3, 4, 5, 6}},
                                           FilterCase{"0.5 0.5", "1", "0 0 1 1 1", 0, {0, 0, 0.5, 1, 1}},
                                           FilterCase{"0 2", "0 1", "1 -2 3", 0, {2, -4, 6}},
                                           FilterCase{"1", "1 -0.5", "1 0 0 0", 0, {1, 0.5, 0.25, 0.125}},
                                           // A refused filter leaves the output as it was.
                                           FilterCase{"1 0", "0 1", "1 2", CMatWrap::kStatusBadInput, {9, 9}},
                                           FilterCase{"1; 1", "1", "1 2", CMatWrap::kStatusBadInput, {9, 9}},
                                           FilterCase{"0", "0", "1 2", CMatWrap::kStatusBadInput, {9, 9}},
                                           FilterCase{"1", "1", "", CMatWrap::kStatusBadInput, {9, 9}}));

// The caller's own coefficient matrices are changed: each moves one place left and is padded with
// 0, so later use sees the shifted form.
TEST_F(Spectra, FilterShiftsLeadingZeroCoefficientsInPlace) {
    CMatrix b("0 2"), a("0 1"), out(0, 0);
    ASSERT_EQ(wrap_.DigitalFilter(&out, &b, &a, CMatrix("1")), 0);
    EXPECT_EQ(values(a), (std::vector<double>{1, 0}));
    EXPECT_EQ(values(b), (std::vector<double>{2, 0}));
}

TEST_F(Spectra, FftKeepsMagnitudesAndFrequencies) {
    CMatrix x(1, 64);
    for (int i = 0; i < 64; ++i) x[0][i] = std::sin(2 * std::numbers::pi * 8 * i / 64.0) + 0.3;
    CMatrix spectrum(0, 0), raw(0, 0);
    ASSERT_EQ(wrap_.Fft(&spectrum, x, 0.001), 0);
    ASSERT_EQ(wrap_.FftWinOffset(&raw, x, 0.0, 12, 0.001), 0);
    ASSERT_EQ(spectrum.Row(), 5);
    for (int k = 0; k < 64; ++k) {
        // The raw transform has frequencies in row 0 and magnitudes in row 1. The five-row form
        // moves the magnitudes to row 2, and the test expects its remaining rows to add up to 0.
        EXPECT_EQ(spectrum[0][k], raw[0][k]);
        EXPECT_EQ(spectrum[2][k], raw[1][k]);
        EXPECT_EQ(spectrum[1][k] + spectrum[3][k] + spectrum[4][k], 0.0);
    }
    // A record the transform refuses leaves the output as it was.
    CMatrix out("1 2");
    EXPECT_NE(wrap_.Fft(&out, CMatrix("1 2; 3 4"), 0.001), 0);
    EXPECT_EQ(out.Row(), 1);
    EXPECT_EQ(values(out), (std::vector<double>{1, 2}));
}

TEST_F(Spectra, ShortRecordsGiveNoDensity) {
    CMatrix out("1");
    // One value fewer than 256 is already too short.
    EXPECT_EQ(wrap_.CalcSpectorDensity(&out, CMatrix(1, 255), 0.001), CMatWrap::kStatusShort);
    EXPECT_EQ(out.Row(), 0);
    // The shorter of the two records decides: 300 values do not make up for 200.
    EXPECT_EQ(wrap_.CalcCrossSpectorDensity(&out, CMatrix(1, 300), CMatrix(1, 200), 0.001),
              CMatWrap::kStatusShort);
    // Coherence differs from the densities here: it reports 0 and gives two rows without columns.
    EXPECT_EQ(wrap_.CalcCoherence(&out, CMatrix(1, 255), CMatrix(1, 255), 0.001), 0);
    EXPECT_EQ(out.Row(), 2);
    EXPECT_EQ(out.Col(), 0);
}

TEST_F(Spectra, DensityShowsASineAtItsBin) {
    const int n = 1000;
    CMatrix x(1, n);
    // 32 periods in 256 samples put the peak at bin 32.
    for (int i = 0; i < n; ++i) x[0][i] = std::cos(2 * std::numbers::pi * 32 * i / 256.0);
    CMatrix pxx(0, 0), pxy(0, 0);
    ASSERT_EQ(wrap_.CalcSpectorDensity(&pxx, x, 0.001), 0);
    ASSERT_EQ(pxx.Col(), 128);
    // The bin spacing is 1 / (256 * 0.001) = 3.90625 Hz, and bin 127 lies at 127 times that,
    // 496.09375 Hz.
    EXPECT_EQ(pxx[0][1], 3.90625);
    EXPECT_EQ(pxx[0][127], 496.09375);
    int peak = 0;
    for (int i = 1; i < 128; ++i) peak = pxx[1][i] > pxx[1][peak] ? i : peak;
    EXPECT_EQ(peak, 32);
    EXPECT_LT(pxx[1][60], 1e-6 * pxx[1][32]);
    ASSERT_EQ(wrap_.CalcCrossSpectorDensity(&pxy, x, x, 0.001), 0);
    ASSERT_EQ(pxy.Col(), 255);
    // The cross density of a record with itself must equal its own density. The cross result has
    // 255 columns instead of 128, and column 200 is expected to be 0.
    EXPECT_NEAR(pxy[1][32], pxx[1][32], 1e-9 * pxx[1][32]);
    EXPECT_EQ(pxy[1][200], 0.0);
}

TEST_F(Spectra, CoherenceDropsWhereNoiseDominates) {
    // y = low-pass of x plus white noise: the filter passes little at high
    // frequencies, where the noise then dominates.
    const int n = 16384;
    // The seed fixes the engine's numbers, but the standard leaves the algorithm of
    // normal_distribution to the library, so the limits below need room for other draws.
    std::mt19937 rng(2024);
    std::normal_distribution<double> unit(0.0, 1.0);
    CMatrix x(1, n), y(1, n);
    double state = 0.0;
    for (int i = 0; i < n; ++i) {
        x[0][i] = unit(rng);
        // This filter has gain 0.1 / (1 - 0.9) = 1 at zero frequency and 0.1 / 1.9, about 0.053,
        // at half the sampling rate, close to the noise level of 0.05.
        state = 0.9 * state + 0.1 * x[0][i];
        y[0][i] = state + 0.05 * unit(rng);
    }
    CMatrix coherence(0, 0);
    ASSERT_EQ(wrap_.CalcCoherence(&coherence, x, y, 0.001), 0);
    ASSERT_EQ(coherence.Col(), 128);
    double low = 0.0, high = 0.0;
    // Averaging 5 low bins and 27 high bins evens out the scatter of single bins; bin 0 is left
    // out.
    for (int i = 1; i <= 5; ++i) low += coherence[1][i] / 5;
    for (int i = 100; i <= 126; ++i) high += coherence[1][i] / 27;
    EXPECT_GT(low, 0.95);
    EXPECT_LT(high, 0.7);
    for (int i = 0; i < 128; ++i) {
        EXPECT_GE(coherence[1][i], 0.0);
        // Coherence cannot exceed 1 in theory, so the margin is for rounding.
        EXPECT_LE(coherence[1][i], 1.0 + 1e-12);
    }
}

}  // namespace
