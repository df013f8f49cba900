// drivemath/tests/fft_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

namespace {

Flat spectrum(const Flat& x, int mode, double dt, int* status, double offset = 1.25) {
    const std::size_t n = std::size_t(std::fabs(x[0] * x[1]));
    Flat out = Buffer(2 * n + 2);
    *status = fft_win_offset(out.data(), x.data(), offset, mode, dt);
    return out;
}

Flat as_column(Flat x) {
    std::swap(x[0], x[1]);
    return x;
}

}  // namespace

// The reference applies the same windows with NumPy's own (hanning, hamming,
// sinc), the amplitude factor of each window (2, 4, 4, 8 over n) and labels
// bin k with the frequency of bin k + 1, as the library defines its spectrum.
class SpectrumReference : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(SpectrumReference, MatchesTheWindowedTransformOfEveryLengthAndOrientation) {
    const auto [n, mode] = GetParam();
    const std::string base = "fftwo." + std::to_string(n);
    int status = -1;
    const Flat row = spectrum(Ref(base + ".x"), mode, 0.002, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(row, Ref(base + ".mode" + std::to_string(mode)), 1e-11));
    const Flat column = spectrum(as_column(Ref(base + ".x")), mode, 0.002, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    EXPECT_EQ(column, row);
}

// 64 is a power of two, 60 mixed radix, 97 a prime.
INSTANTIATE_TEST_SUITE_P(LengthsAndModes, SpectrumReference,
                         ::testing::Combine(::testing::Values(64, 60, 97),
                                            ::testing::Values(0, 1, 2, 10, 21, 32, 30)));

TEST(Spectrum, OfAConstantAndOfTheAlternatingSequence) {
    const double pi = std::numbers::pi;
    int status = -1;
    const Flat ones{1, 8, 1, 1, 1, 1, 1, 1, 1, 1};
    const Flat out = spectrum(ones, 0, 0.001, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    Flat expected{2, 8, 2, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        expected.push_back(2 * pi * (k + 1) / 0.008);
    }
    EXPECT_TRUE(FlatNear(out, expected, 1e-12));
    const Flat centred = spectrum(ones, 2, 0.001, &status);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(centred[2 + k], 0.0, 1e-15);
    }
    const Flat alternating{1, 8, 1, -1, 1, -1, 1, -1, 1, -1};
    const Flat nyquist = spectrum(alternating, 0, 0.001, &status);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(nyquist[2 + k], k == 4 ? 2.0 : 0.0, 1e-15) << k;
    }
}

TEST(Spectrum, CentreSampleOfHammingSincKeepsWeightOne) {
    // With n = 5 only the centre sample is non-zero: its weight is the amplitude / 8 * 5.
    int status = -1;
    const Flat pulse{1, 5, 0, 0, 1, 0, 0};
    const Flat out = spectrum(pulse, 30, 0.01, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(out[2 + k], 8.0 / 5.0, 1e-15);
    }
}

TEST(Spectrum, RefusesBadShapesModesAndPeriods) {
    const Flat x{1, 4, 1, 2, 3, 4};
    struct Case {
        Flat input;
        int mode;
        double dt;
        int status;
    };
    const double nan = std::nan("");
    for (const Case& c : {
             Case{x, 13, 0.001, DRIVEMATH_PARAMETER}, Case{x, 34, 0.001, DRIVEMATH_PARAMETER},
             Case{x, 3, 0.001, DRIVEMATH_PARAMETER}, Case{x, -1, 0.001, DRIVEMATH_PARAMETER},
             Case{x, 12, -0.001, DRIVEMATH_PARAMETER}, Case{x, 12, nan, DRIVEMATH_PARAMETER},
             // A zero period would label the bins with infinite frequencies.
             Case{x, 12, 0.0, DRIVEMATH_PARAMETER},
             Case{{1, 1, 5}, 0, 0.001, DRIVEMATH_SHAPE_CLASS},
             Case{{2, 3, 1, 2, 3, 4, 5, 6}, 0, 0.001, DRIVEMATH_SHAPE_CLASS},
             Case{{-1, -2, 1, 2, 3, 4}, 0, 0.001, DRIVEMATH_SHAPE_CLASS},
             Case{{1, -2, 1, 2}, 0, 0.001, DRIVEMATH_OPPOSITE_SIGNS}}) {
        Flat out = Buffer(12);
        EXPECT_EQ(fft_win_offset(out.data(), c.input.data(), 0.0, c.mode, c.dt), c.status)
            << c.mode << " " << c.dt;
        EXPECT_EQ(out, Buffer(12));
    }
    // Digits above the tens are ignored.
    int s112 = -1, s12 = -1;
    EXPECT_EQ(spectrum(x, 112, 0.001, &s112), spectrum(x, 12, 0.001, &s12));
    EXPECT_EQ(s112, DRIVEMATH_OK);
}

TEST(Spectrum, RecordsOfOneMillionPointsAndMoreTransformExactly) {
    // 1,310,720 = 5 * 2^18 samples of a sine that falls on bin 1000.
    const std::size_t n = 1310720;
    Flat x(n + 2);
    x[0] = 1;
    x[1] = double(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[2 + i] = 3.0 * std::cos(2 * std::numbers::pi * 1000.0 * double(i) / double(n)) + 0.5;
    }
    int status = -1;
    const Flat out = spectrum(x, 0, 1e-4, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    EXPECT_NEAR(out[2 + 0], 1.0, 1e-9);
    EXPECT_NEAR(out[2 + 1000], 3.0, 1e-9);
    EXPECT_NEAR(out[2 + n - 1000], 3.0, 1e-9);
    EXPECT_NEAR(out[2 + 999], 0.0, 1e-9);
    EXPECT_NEAR(out[2 + n / 2], 0.0, 1e-9);
}

// Even lengths go through a transform of half the length: a half that is
// 1, prime (97) or above the cache block, against the defining sum.
TEST(Spectrum, EvenLengthsMatchTheDefiningSum) {
    for (const std::size_t n : {std::size_t(2), std::size_t(6), std::size_t(194), std::size_t(10000)}) {
        Flat x(n + 2);
        x[0] = 1;
        x[1] = double(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[2 + i] = std::sin(0.3 * double(i * i % 101)) + 0.25;
        }
        int status = -1;
        const Flat out = spectrum(x, 0, 1e-3, &status);
        ASSERT_EQ(status, DRIVEMATH_OK);
        for (std::size_t k = 0; k < n; k += 1 + n / 50) {
            long double re = 0, im = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const long double angle = -2.0L * std::numbers::pi_v<long double> *
                                          static_cast<long double>((i * k) % n) / n;
                re += x[2 + i] * std::cos(angle);
                im += x[2 + i] * std::sin(angle);
            }
            EXPECT_NEAR(out[2 + k], double(2.0L * std::sqrt(re * re + im * im) / n), 1e-12)
                << n << " bin " << k;
        }
    }
}

// Long even records are windowed as they are laid out for the half-length
// transform: every window and offset against the defining sum of the
// windowed record (a rectangular window would not show a weight put on the
// wrong sample).
TEST(Spectrum, WindowedLongRecordsMatchTheDefiningSum) {
    const long double pi = std::numbers::pi_v<long double>;
    struct Case {
        std::size_t n;
        int mode;   // offset mode + 10 * window
    };
    for (const Case c : {Case{10000, 12}, Case{10000, 21}, Case{32768, 32}, Case{32768, 10}}) {
        const std::size_t n = c.n;
        Flat x(n + 2);
        x[0] = 1;
        x[1] = double(n);
        long double mean = 0;
        for (std::size_t i = 0; i < n; ++i) {
            x[2 + i] = std::sin(0.3 * double(i * i % 101)) + 0.001 * double(i % 977) + 0.25;
            mean += x[2 + i];
        }
        mean /= n;
        const double offset = 0.75;
        const int window = c.mode / 10;
        const long double shift = c.mode % 10 == 2 ? mean : c.mode % 10 == 1 ? offset : 0.0L;
        std::vector<long double> s(n);
        for (std::size_t i = 0; i < n; ++i) {
            const long double m = std::cos(2 * pi * i / (n - 1));
            long double w = window == 1 ? 0.5L - 0.5L * m : 0.54L - 0.46L * m;
            if (window == 3 && 2 * i != n - 1) {
                const long double v = 4 * pi * i / (n - 1);
                w *= std::sin(v) / (v - 2 * pi);
            }
            s[i] = (x[2 + i] - shift) * w;
        }
        const long double h = window == 3 ? 8 : 4;
        int status = -1;
        const Flat out = spectrum(x, c.mode, 1e-3, &status, offset);
        ASSERT_EQ(status, DRIVEMATH_OK);
        for (std::size_t k = 0; k < n; k += 1 + n / 40) {
            long double re = 0, im = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const long double angle = -2 * pi * static_cast<long double>((i * k) % n) / n;
                re += s[i] * std::cos(angle);
                im += s[i] * std::sin(angle);
            }
            EXPECT_NEAR(out[2 + k], double(h * std::sqrt(re * re + im * im) / n), 1e-11)
                << n << " mode " << c.mode << " bin " << k;
        }
    }
}

// Samples too large for the in-place form take the careful one: a result
// when every amplitude is finite, else status 12 with nothing written.
TEST(Spectrum, HugeOrMissingSamplesGiveAResultOnlyWhenItIsFinite) {
    struct Case {
        double value;
        int status;
    };
    for (const Case c : {Case{1e307, DRIVEMATH_OK}, Case{1e308, DRIVEMATH_NO_RESULT},
                         Case{std::nan(""), DRIVEMATH_NO_RESULT},
                         Case{HUGE_VAL, DRIVEMATH_NO_RESULT}}) {
        const Flat x{1, 4, c.value, c.value, c.value, c.value};
        Flat out(10, -7.0);
        EXPECT_EQ(fft_win_offset(out.data(), x.data(), 0.0, 0, 1.0), c.status) << c.value;
        if (c.status == DRIVEMATH_OK) {
            EXPECT_DOUBLE_EQ(out[2], 2.0 * c.value);
            EXPECT_EQ(out[3], 0.0);
        } else {
            EXPECT_EQ(out, Flat(10, -7.0)) << c.value;
        }
    }
}

class OldSpectrumReference : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(OldSpectrumReference, MatchesItsCentredWindowAndTransform) {
    const auto [n, window] = GetParam();
    const std::string base = "fftwin." + std::to_string(n);
    const Flat& expected = Ref(base + ".mode" + std::to_string(window));
    const std::size_t length = std::size_t(expected[1]);
    Flat out = Buffer(5 * length + 2);
    ASSERT_EQ(fft_win(out.data(), Ref(base + ".x").data(), window + 0.7, 0.001), DRIVEMATH_OK);
    // Row 1 is not written: it keeps what the caller's array held.
    for (std::size_t k = 0; k < length; ++k) {
        EXPECT_EQ(out[2 + length + k], -12345.0);
        out[2 + length + k] = 0.0;
    }
    EXPECT_TRUE(FlatNear(out, expected, 1e-10));
}

// 260 samples: only the first 256 are transformed, the amplitudes divided by 130.
INSTANTIATE_TEST_SUITE_P(Windows, OldSpectrumReference,
                         ::testing::Combine(::testing::Values(100, 260),
                                            ::testing::Values(0, 1, 2, 3)));

TEST(OldSpectrum, RefusesInputsWithoutSamplesAndPeriods) {
    Flat out = Buffer(12);
    const Flat complex_row{-1, -2, 1, 2, 3, 4};
    EXPECT_EQ(fft_win(out.data(), complex_row.data(), 0, 0.001), DRIVEMATH_NOT_VECTOR);
    const Flat one{1, 1, 5};
    EXPECT_EQ(fft_win(out.data(), one.data(), 0, 0.001), DRIVEMATH_NOT_VECTOR);
    const Flat two{1, 2, 5, 6};
    EXPECT_EQ(fft_win(out.data(), two.data(), 0, 0.0), DRIVEMATH_PARAMETER);
    EXPECT_EQ(out, Buffer(12));
}
