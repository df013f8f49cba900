// Frequency response of an identified model, and the features of a response.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "signal_support.h"

namespace {

using namespace matwrap_test;

using Response = BoundTest;

TEST_F(Response, IdentifiedResponseMatchesTheSystemsOwn) {
    // y(k) = 1.5 y(k-1) - 0.7 y(k-2) + u(k-1) + 0.5 u(k-2), sampled every ms.
    const int n = 4000;
    const double t = 0.001;
    CMatrix record(2, n);
    unsigned state = 99;
    for (int k = 0; k < n; ++k) {
        state = state * 1103515245u + 12345u;
        record[0][k] = ((state >> 16) & 1) ? 1.0 : -1.0;
        double y = 0.0;
        if (k >= 1) y += 1.5 * record[1][k - 1] + record[0][k - 1];
        if (k >= 2) y += -0.7 * record[1][k - 2] + 0.5 * record[0][k - 2];
        record[1][k] = y;
    }
    CMatrix response(0, 0);
    ASSERT_EQ(wrap_.CalculateFrequencyResponse(&response, record, 1.0, 200.0, t, 2, 3), 0);
    ASSERT_EQ(response.Row(), 3);
    ASSERT_EQ(response.Col(), 400);
    EXPECT_NEAR(response[0][0], 1.0, 1e-9);
    EXPECT_NEAR(response[0][399], 200.0, 1e-6);
    for (int i = 0; i < 400; i += 7) {
        const double w = 2 * std::numbers::pi * response[0][i];
        const std::complex<double> z1 = std::polar(1.0, -w * t);
        const std::complex<double> h = (z1 + 0.5 * z1 * z1) / (1.0 - 1.5 * z1 + 0.7 * z1 * z1);
        EXPECT_NEAR(response[1][i], 20 * std::log10(std::abs(h)), 1e-6) << i;
        const double phase = std::arg(h) * 180 / std::numbers::pi;
        EXPECT_NEAR(std::remainder(response[2][i] - phase, 360.0), 0.0, 1e-6) << i;
        EXPECT_LE(response[2][i], 0.0);
    }
}

TEST_F(Response, ARecordWithoutAResponseRowIsAFailureThatLeavesTheOutput) {
    CMatrix response("1 2 3");
    EXPECT_NE(wrap_.CalculateFrequencyResponse(&response, CMatrix("1 2 3"), 1.0, 100.0, 0.001, 2, 2), 0);
    EXPECT_EQ(response.Row(), 1);
    EXPECT_EQ(values(response), (std::vector<double>{1, 2, 3}));
}

TEST_F(Response, CrossPointsAreInterpolatedAndSorted) {
    const CMatrix curve = rows({{0, 2, 4, 2, 0}, {10, 20, 30, 40, 50}});
    CMatrix out(0, 0);
    ASSERT_EQ(wrap_.GetCrossPointValue(&out, curve, 0, 1, 3.0), 0);
    EXPECT_EQ(values(out), (std::vector<double>{25, 35}));
    ASSERT_EQ(wrap_.GetCrossPointValue(&out, curve, 0, 1, 2.0), 0);
    EXPECT_EQ(values(out), (std::vector<double>{20, 40}));
    ASSERT_EQ(wrap_.GetCrossPointValue(&out, curve, 0, 1, 9.0), 0);
    EXPECT_EQ(out.Row(), 0);
}

struct MarginCase {
    std::vector<std::vector<double>> response;  // frequency, gain, phase
    std::vector<double> gainMargins;
    std::vector<double> phaseMargins;           // margins, then frequencies
    std::vector<double> peaks;                  // frequencies, gains, heights
};

class Features : public Response, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(Features, MarginsAndPeaksOfAResponse) {
    const auto& c = GetParam();
    CMatrix peaks(0, 0), gm(0, 0), pm(0, 0), crossings(0, 0);
    ASSERT_EQ(wrap_.GetFreqRspsInfo(rows(c.response), &peaks, &gm, &pm, &crossings), 0);
    EXPECT_EQ(values(gm), c.gainMargins);
    EXPECT_EQ(values(pm), c.phaseMargins);
    const std::size_t half = c.phaseMargins.size() / 2;
    EXPECT_EQ(values(crossings), std::vector<double>(c.phaseMargins.begin() + static_cast<long>(half), c.phaseMargins.end()));
    EXPECT_EQ(values(peaks), c.peaks);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, Features,
    ::testing::Values(
        // Phase crosses -180 halfway between 50 and 150 Hz, where the gain is -12 dB.
        MarginCase{{{50, 150}, {-10, -14}, {-160, -200}}, {12}, {}, {}},
        // Phase exactly -180 at an inner point: one margin, not three.
        MarginCase{{{10, 20, 30}, {-5, -6, -7}, {-170, -180, -190}}, {6}, {}, {}},
        // Gain exactly 0 dB at a sample whose phase is -120.
        MarginCase{{{10, 20, 30}, {5, 0, -5}, {-100, -120, -140}}, {}, {60, 20}, {}},
        // One hump; the right valley is higher, so the height is from the left one.
        MarginCase{{{1, 2, 3, 4, 5, 6}, {-10, -4, -1, -6, -8, -3}, {-10, -10, -10, -10, -10, -10}},
                   {}, {}, {3, -1, 9}},
        // The right valley is lower: the height is from the line between the valleys.
        MarginCase{{{1, 2, 3, 4, 5, 6}, {-12, -11, -6, -13, -16, -14}, {-10, -10, -10, -10, -10, -10}},
                   {}, {}, {3, -6, 8}},
        // Two columns: no peaks.
        MarginCase{{{1, 2}, {-1, -2}, {0, 0}}, {}, {}, {}}));

TEST_F(Response, TwoRowResponseIsRefusedAndTheOutputsStayAsTheyWere) {
    CMatrix peaks("1"), gm("2"), pm("3; 4"), crossings("5 6");
    EXPECT_EQ(wrap_.GetFreqRspsInfo(rows({{1, 2}, {3, 4}}), &peaks, &gm, &pm, &crossings),
              CMatWrap::kStatusBadInput);
    EXPECT_EQ(values(peaks), (std::vector<double>{1}));
    EXPECT_EQ(values(gm), (std::vector<double>{2}));
    EXPECT_EQ(pm.Row(), 2);
    EXPECT_EQ(values(pm), (std::vector<double>{3, 4}));
    EXPECT_EQ(crossings.Col(), 2);
    EXPECT_EQ(values(crossings), (std::vector<double>{5, 6}));
}

}  // namespace
