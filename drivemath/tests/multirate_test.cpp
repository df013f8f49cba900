// drivemath/tests/multirate_test.cpp
// Responses estimated from synthetic records of known systems: a two-mass
// axis (anti-resonance 150 Hz, resonance 250 Hz) and a current loop (a lag at
// 400 Hz behind a transport delay).
#include <gtest/gtest.h>

#include <cmath>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

namespace {

constexpr int kGrid = 400;
// One step of the 400-point grid from 0.1 Hz to 4.5 kHz, as a ratio.
const double kGridStep = std::pow(28274.333885135573 / 0.6283185307179586, 1.0 / (kGrid - 1));

::testing::AssertionResult WithinSteps(double found, double expected, double step, double n) {
    const double ratio = found / expected;
    if (ratio > 0 && std::fabs(std::log(ratio)) <= n * std::log(step) * (1 + 1e-9)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << found << " is not within " << n << " grid steps of "
                                         << expected;
}

struct Records {
    Flat x1, x2, x3, y1, y2, y3;
};

Records Load(const std::string& prefix) {
    return {Ref(prefix + ".x1"), Ref(prefix + ".x2"), Ref(prefix + ".x3"),
            Ref(prefix + ".y1"), Ref(prefix + ".y2"), Ref(prefix + ".y3")};
}

}  // namespace

TEST(MultiRate, FindsTheTwoMassPairWithinOneGridStep) {
    Records r = Load("twomass");
    Flat out = Buffer(3 * kGrid + 2);
    double resonance = -1, anti = -1;
    ASSERT_EQ(QzMx_FRS(out.data(), &resonance, &anti, r.x1.data(), r.x2.data(), r.x3.data(),
                       r.y1.data(), r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_OK);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], double(kGrid));
    EXPECT_TRUE(WithinSteps(resonance, RefScalar("twomass.peak"), kGridStep, 1));
    EXPECT_TRUE(WithinSteps(anti, RefScalar("twomass.valley"), kGridStep, 1));
    // The joined curve follows the gain the records hold through every band
    // (the seams blend two rates' views of the notch), and has no step there.
    const Flat& truth = Ref("twomass.gain");
    const Flat& smooth = Ref("twomass.gain.continuous");
    for (int k = 0; k < kGrid; ++k) {
        const double w = out[2 + 2 * kGrid + k];
        if (w > 6.0 && w < 20000.0) {
            EXPECT_NEAR(out[2 + k], truth[2 + k], 2.5) << "at " << w << " rad/s";
            // Sampling moves the notch itself, so its flanks are left out here.
            if (w < 800.0 || w > 1100.0) {
                EXPECT_NEAR(out[3 + k] - out[2 + k], smooth[3 + k] - smooth[2 + k], 0.5)
                    << "step at " << w << " rad/s";
            }
        }
    }
    // The band export picks the same pair from the estimated gain.
    Flat gain(out.begin(), out.begin() + 2 + kGrid);
    gain[0] = 1;
    Flat freq(2 + kGrid);
    freq[0] = 1;
    freq[1] = kGrid;
    std::copy(out.begin() + 2 + 2 * kGrid, out.begin() + 2 + 3 * kGrid, freq.begin() + 2);
    double wr = -1, wa = -1;
    ASSERT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 50, 1000), DRIVEMATH_OK);
    EXPECT_EQ(wr, resonance);
    EXPECT_EQ(wa, anti);
    // A band above the pair finds nothing and reports zeros.
    ASSERT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 1000, 2000), DRIVEMATH_OK);
    EXPECT_EQ(wr, 0.0);
    EXPECT_EQ(wa, 0.0);
    EXPECT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 100, 50), DRIVEMATH_FAILED);
}

TEST(MultiRate, RefusesRecordsOfTheWrongFormAndShortGrids) {
    Records r = Load("twomass");
    Flat out = Buffer(3 * kGrid + 2);
    double a = 0, b = 0;
    Flat complex_x1 = r.x1;
    complex_x1[0] = -1;
    complex_x1[1] = -256;  // 256 complex values take the room of 512
    EXPECT_EQ(QzMx_FRS(out.data(), &a, &b, complex_x1.data(), r.x2.data(), r.x3.data(),
                       r.y1.data(), r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_COMPLEX);
    EXPECT_EQ(QzMx_FRS(out.data(), &a, &b, r.x2.data(), r.x2.data(), r.x3.data(), r.y1.data(),
                       r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_SIZE);
    EXPECT_EQ(QzMx_FRS(out.data(), &a, &b, r.x1.data(), r.x2.data(), r.x3.data(), r.y1.data(),
                       r.y2.data(), r.y3.data(), 99),
              DRIVEMATH_TOO_FEW_POINTS);
}
