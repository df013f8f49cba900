// plugin_libs/freq_response/tests/compute_test.cpp
// The engine's computation without an NC: which stage and band each part of
// a merged response comes from, the phase alignment of a join, the loop
// conversions, the phase window, the features, and one whole computation on
// the records of a known loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "matwrap/mat_wrap.h"
#include "platform/paths.h"
#include "plugin_libs/freq_response/tests/engine_support.h"

namespace {

using namespace freqrsps;
using namespace freqrsps_test;

constexpr double kBase = 4500.0;  // Hz, the default machine's base frequency

class Compute : public ::testing::Test {
protected:
    void SetUp() override { platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR); }
    void TearDown() override { platform::fs::set_program_dir_override(""); }
    CMatWrap wrap_ = [] {
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        return CMatWrap();
    }();
    Engine engine_;
    const std::vector<double> f_ = log_frequencies(10.0, 2250.0, 400);
};

// The gain of a merged response at a frequency (the nearest column).
double gain_at(const CMatrix& m, double f) {
    int best = 0;
    for (int i = 0; i < m.Col(); ++i) {
        if (std::fabs(m[0][i] - f) < std::fabs(m[0][best] - f)) best = i;
    }
    return m[1][best];
}

// The gain [dB] of a stage's decimation filter at a frequency [Hz] of the undecimated rate.
double filter_gain(const CFreqBandData& band, int stage, double f, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    std::complex<double> num = 0.0, den = 0.0, power = 1.0;
    for (int i = 0; i < std::max(band.amNumerator[stage].Col(), band.amDenominator[stage].Col()); ++i) {
        if (i < band.amNumerator[stage].Col()) num += band.amNumerator[stage][0][i] * power;
        if (i < band.amDenominator[stage].Col()) den += band.amDenominator[stage][0][i] * power;
        power *= z1;
    }
    return 20.0 * std::log10(std::abs(num / den));
}

// Blend limits of a join with the default weights: the geometric means.
double low_limit(const MergeRecord& r) { return std::sqrt(r.dCenter * r.dLower); }
double high_limit(const MergeRecord& r) { return std::sqrt(r.dCenter * r.dUpper); }

TEST_F(Compute, EachStageGivesTheLowPartOfItsBandAndStageZeroTheTop) {
    engine_.SetTiming(kBase);
    const CFreqBandData& band = engine_.GetBandData(0);
    // Stage k has the constant gain -10 k dB, so the merged gain names its stage.
    const CMatrix stages[3] = {constant_response(f_, 0.0, -90.0), constant_response(f_, -10.0, -90.0),
                               constant_response(f_, -20.0, -90.0)};
    const int valid[3] = {1, 1, 1};
    CMatrix merged(0, 0);
    ASSERT_EQ(CFreqRsps::MergeStages(wrap_, &merged, stages, band.aMerge, 3, valid), 1);

    const MergeRecord& join01 = band.aMerge[0];  // stage 0 onto stages 1 and 2
    const MergeRecord& join12 = band.aMerge[1];  // stage 1 onto stage 2
    for (int i = 0; i < merged.Col(); ++i) {
        const double f = merged[0][i], g = merged[1][i];
        if (f <= low_limit(join12)) {
            EXPECT_DOUBLE_EQ(g, -20.0) << f;
        } else if (f > high_limit(join12) && f <= low_limit(join01)) {
            EXPECT_DOUBLE_EQ(g, -10.0) << f;
        } else if (f > high_limit(join01)) {
            EXPECT_DOUBLE_EQ(g, 0.0) << f;
        } else {
            EXPECT_TRUE(g >= -20.0 && g <= 0.0) << f;  // inside a cross-fade
            EXPECT_GE(g, merged[1][i - 1]) << f;
        }
        if (i > 0) {
            EXPECT_GT(f, merged[0][i - 1]);
        }
    }
    // The top of the range, the crossover region and every resonance come from the undecimated data.
    EXPECT_DOUBLE_EQ(gain_at(merged, 2250.0), 0.0);
    EXPECT_DOUBLE_EQ(gain_at(merged, kBase / 8), 0.0);
    // Each decimated stage is used only inside its filter's flat band.
    EXPECT_GT(filter_gain(band, 1, high_limit(join01), kBase), -0.1);
    EXPECT_GT(filter_gain(band, 2, high_limit(join12), kBase), -0.1);
}

TEST_F(Compute, BandOneGivesTheLowFrequenciesAndBandZeroTheRest) {
    engine_.SetTiming(kBase);
    const CMatrix bands[2] = {constant_response(f_, 0.0, -90.0), constant_response(f_, -30.0, -90.0)};
    const int valid[2] = {1, 1};
    const MergeRecord& join = engine_.GetBandJoin(0);
    CMatrix merged(0, 0);
    ASSERT_EQ(CFreqRsps::MergeStages(wrap_, &merged, bands, &join, 2, valid), 1);
    EXPECT_DOUBLE_EQ(gain_at(merged, 10.0), -30.0);
    EXPECT_DOUBLE_EQ(gain_at(merged, low_limit(join) * 0.9), -30.0);
    EXPECT_DOUBLE_EQ(gain_at(merged, high_limit(join) * 1.1), 0.0);
    EXPECT_DOUBLE_EQ(gain_at(merged, 1000.0), 0.0);
    // Band 1 is sampled at base / 8: its part stays inside half its Nyquist frequency.
    EXPECT_LT(high_limit(join), 0.5 * kBase / 8 / 2);
}

TEST_F(Compute, SkippedPiecesAreLeftOutAndAMissingFirstPieceFailsTheMerge) {
    engine_.SetTiming(kBase);
    const CFreqBandData& band = engine_.GetBandData(0);
    const CMatrix stages[3] = {constant_response(f_, 0.0, -90.0), constant_response(f_, -10.0, -90.0),
                               constant_response(f_, -20.0, -90.0)};
    CMatrix merged(0, 0);
    const int topSkipped[3] = {1, 1, 0};
    ASSERT_EQ(CFreqRsps::MergeStages(wrap_, &merged, stages, band.aMerge, 3, topSkipped), 1);
    EXPECT_DOUBLE_EQ(gain_at(merged, 10.0), -10.0);
    EXPECT_DOUBLE_EQ(gain_at(merged, 2000.0), 0.0);

    const int firstSkipped[3] = {0, 1, 1};
    CMatrix untouched = constant_response(f_, 7.0, 0.0);
    EXPECT_EQ(CFreqRsps::MergeStages(wrap_, &untouched, stages, band.aMerge, 3, firstSkipped), 0);
    EXPECT_DOUBLE_EQ(untouched[1][0], 7.0);
    const CMatrix empty[1] = {CMatrix(0, 0)};
    const int on[1] = {1};
    EXPECT_EQ(CFreqRsps::MergeStages(wrap_, &untouched, empty, band.aMerge, 1, on), 0);
}

TEST_F(Compute, JoinWithZeroWeightsSwitchesAtTheCentre) {
    MergeRecord record{100.0, 50.0, 200.0, 0.0, 0.0};
    CMatrix merged = constant_response(f_, -20.0, -90.0);
    CFreqRsps::JoinResponses(wrap_, &merged, constant_response(f_, 0.0, -90.0), record);
    ASSERT_EQ(merged.Col(), 400);
    for (int i = 0; i < merged.Col(); ++i) EXPECT_DOUBLE_EQ(merged[1][i], merged[0][i] <= 100.0 ? -20.0 : 0.0);
}

struct AlignCase {
    double below, above;  // phases of the lower and the upper piece at the centre
    double shift;         // what the lower piece moves by
};
class JoinAlignment : public Compute, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(JoinAlignment, TheLowerPieceTurnsToMeetTheUpperOne) {
    const AlignCase c = GetParam();
    MergeRecord record{100.0, 50.0, 200.0, 0.5, 0.5};
    CMatrix merged = constant_response(f_, -20.0, c.below);
    CFreqRsps::JoinResponses(wrap_, &merged, constant_response(f_, 0.0, c.above), record);
    EXPECT_DOUBLE_EQ(merged[2][0], c.below + c.shift);
    EXPECT_DOUBLE_EQ(merged[2][merged.Col() - 1], c.above);
    for (int i = 1; i < merged.Col(); ++i) EXPECT_LE(std::fabs(merged[2][i] - merged[2][i - 1]), 180.0);
}

INSTANTIATE_TEST_SUITE_P(Phases, JoinAlignment,
                         ::testing::Values(AlignCase{-170.0, 190.0, 360.0}, AlignCase{190.0, -170.0, -360.0},
                                           AlignCase{-100.0, -250.0, 0.0}, AlignCase{-900.0, -160.0, 720.0},
                                           AlignCase{-90.0, -270.0, 0.0}));

TEST_F(Compute, FindRangeGivesTheFirstAndLastIndexInsideTheBounds) {
    CMatrix m(1, 6);
    const double v[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) m[0][i] = v[i];
    struct { double low, high; int start, count; } cases[] = {
        {2.0, 5.0, 2, 3}, {0.0, 1.0, 0, 1}, {6.0, 9.0, 0, 0}, {0.0, 9.0, 0, 6}, {3.5, 3.9, 0, 0}};
    for (const auto& c : cases) {
        int start = -1, count = -1;
        CFreqRsps::FindRange(m, 0, c.low, c.high, &start, &count);
        EXPECT_EQ(start, c.start) << c.low << ".." << c.high;
        EXPECT_EQ(count, c.count) << c.low << ".." << c.high;
    }
}

TEST_F(Compute, OpenAndClosedLoopConvertIntoEachOtherExactly) {
    const LoopModel loop;
    const CMatrix open = response_of(f_, [&](double f) { return loop.open_loop(f); });
    CMatrix closed(0, 0), back(0, 0);
    CFreqRsps::ClosedLoopFromOpenLoop(&closed, open);
    CFreqRsps::OpenLoopFromClosedLoop(&back, closed);
    const CMatrix expected = response_of(f_, [&](double f) {
        const std::complex<double> l = loop.open_loop(f);
        return l / (1.0 + l);
    });
    // The conversions work in principal phases: whole turns may differ at the start.
    const double turn = 360.0 * std::round((back[2][0] - open[2][0]) / 360.0);
    const double closedTurn = 360.0 * std::round((closed[2][0] - expected[2][0]) / 360.0);
    for (int i = 0; i < open.Col(); ++i) {
        EXPECT_NEAR(back[0][i], open[0][i], 1e-12);
        EXPECT_NEAR(back[1][i], open[1][i], 1e-9) << i;
        EXPECT_NEAR(back[2][i] - turn, open[2][i], 1e-9) << i;
        EXPECT_NEAR(closed[1][i], expected[1][i], 1e-9) << i;
        EXPECT_NEAR(closed[2][i] - closedTurn, expected[2][i], 1e-9) << i;
    }
}

TEST_F(Compute, ADegeneratePointRepeatsThePreviousValue) {
    CMatrix open(3, 3);
    const double rows[3][3] = {{10, 20, 30}, {6, 0, -6}, {-120, -180, -200}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) open[r][c] = rows[r][c];
    }
    CMatrix closed(0, 0);
    CFreqRsps::ClosedLoopFromOpenLoop(&closed, open);
    ASSERT_EQ(closed.Col(), 3);
    EXPECT_DOUBLE_EQ(closed[1][1], closed[1][0]);  // 0 dB at -180 deg: 1 + L = 0
    EXPECT_TRUE(std::isfinite(closed[1][2]));
}

struct WindowCase {
    double first, shift;
};
class PhaseWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PhaseWindow, TheFirstPhaseIsBroughtIntoItsWindowByWholeTurns) {
    const WindowCase c = GetParam();
    CMatrix m(3, 2);
    m[2][0] = c.first;
    m[2][1] = c.first - 30.0;
    CFreqRsps::ShiftPhaseWindow(m);
    EXPECT_DOUBLE_EQ(m[2][0], c.first + c.shift);
    EXPECT_DOUBLE_EQ(m[2][1], c.first - 30.0 + c.shift);
}

INSTANTIATE_TEST_SUITE_P(FirstPhases, PhaseWindow,
                         ::testing::Values(WindowCase{100.0, -360.0}, WindowCase{-280.0, 360.0},
                                           WindowCase{-269.0, 0.0}, WindowCase{90.0, -360.0}, WindowCase{89.0, 0.0},
                                           WindowCase{460.0, -720.0}, WindowCase{-700.0, 720.0}));

// Margins of a loop that rises above 0 dB at a resonance (729 Hz, +11.6 dB)
// after its first crossover (80 Hz, phase -110) and its first phase crossing
// (300 Hz, -17 dB). Where the phase passes -180 one turn up or down at the
// resonance, that crossing is the loop's gain margin, below 0; where it passes
// none there, the crossings of 0 dB around the resonance (679 and 771 Hz) keep
// phase margins on the first crossover's branch. The expected margins are the
// corners' straight lines read at the crossings.
struct MarginCase {
    const char* name;
    double phase450, phase600, phase729, phase850, phase2250;  // deg, from -180 at 300 Hz on
    int gainMargins;
    double gainMargin;                  // the first, the loop's
    std::vector<double> phaseMargins;   // at 80, 679 and 771 Hz
};
class LoopMargins : public ::testing::TestWithParam<MarginCase> {
protected:
    void SetUp() override { platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR); }
    void TearDown() override { platform::fs::set_program_dir_override(""); }
};

TEST_P(LoopMargins, APhaseCrossingAtAResonanceAboveZeroDecibelsIsTheGainMargin) {
    const MarginCase& c = GetParam();
    const std::vector<Corner> corners = {{10.0, 30.0, -100.0},        {80.0, 0.0, -110.0},
                                         {300.0, -17.0, -180.0},      {450.0, -18.75, c.phase450},
                                         {600.0, -20.0, c.phase600},  {729.0, 11.6, c.phase729},
                                         {850.0, -20.0, c.phase850},  {2250.0, -40.0, c.phase2250}};
    Engine engine;
    engine.SetOpen(piecewise_response(log_frequencies(10.0, 2250.0, 400), corners));
    CMatrix res(0, 0), anti(0, 0), gm(0, 0), pm(0, 0), cross(0, 0);
    ASSERT_EQ(engine.GetFeatures(&res, &anti, &gm, &pm, &cross), 0);
    ASSERT_EQ(gm.Col(), c.gainMargins);
    EXPECT_NEAR(gm[0][0], c.gainMargin, 1.0);
    for (int k = 1; k < gm.Col(); ++k) EXPECT_LE(gm[0][k - 1], gm[0][k]) << "the smallest first";
    ASSERT_EQ(pm.Col(), static_cast<int>(c.phaseMargins.size()));
    for (int k = 0; k < pm.Col(); ++k) {
        EXPECT_NEAR(pm[0][k], c.phaseMargins[static_cast<std::size_t>(k)], 3.0) << "crossing at " << pm[1][k] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Resonances, LoopMargins,
    ::testing::Values(
        // Down through -180, back up through it at 459 Hz (-18.8 dB), through +180 at the resonance.
        MarginCase{"OneTurnUp", -200.0, 100.0, 180.0, 250.0, 300.0, 3, -11.6, {70.0, -29.4, 25.7}},
        // On down, through -540 at the resonance.
        MarginCase{"OneTurnDown", -310.0, -440.0, -540.0, -610.0, -660.0, 2, -11.6, {70.0, 36.7, -25.7}},
        // Between -540 and -180 over the whole resonance.
        MarginCase{"NoCrossingThere", -280.0, -355.0, -420.0, -505.0, -530.0, 1, 17.0, {70.0, 143.9, 88.8}}),
    [](const ::testing::TestParamInfo<MarginCase>& info) { return std::string(info.param.name); });

// An open loop with a resonance pair: an integrator with a lightly damped
// two-mass resonance at 600 Hz and its anti-resonance at 400 Hz.
std::complex<double> two_mass_loop(double f) {
    const std::complex<double> s(0.0, 2.0 * std::numbers::pi * f);
    const double wa = 2.0 * std::numbers::pi * 400.0, wr = 2.0 * std::numbers::pi * 600.0;
    const std::complex<double> pair = (s * s + 2.0 * 0.02 * wa * s + wa * wa) / (s * s + 2.0 * 0.02 * wr * s + wr * wr);
    const std::complex<double> lag = 1.0 / (1.0 + s / (2.0 * std::numbers::pi * 900.0));
    return 2.0 * std::numbers::pi * 80.0 / s * pair * (wr * wr / (wa * wa)) * lag * lag;
}

TEST_F(Compute, FeaturesNameTheResonanceItsAntiResonanceAndTheMargins) {
    engine_.SetOpen(response_of(f_, two_mass_loop));
    CMatrix res(0, 0), anti(0, 0), gm(0, 0), pm(0, 0), cross(0, 0);
    ASSERT_EQ(engine_.GetFeatures(&res, &anti, &gm, &pm, &cross), 0);
    ASSERT_EQ(res.Row(), 3);
    ASSERT_EQ(res.Col(), 1);
    EXPECT_NEAR(res[0][0], 600.0, 600.0 * 0.02);
    EXPECT_GT(res[2][0], 3.0);
    ASSERT_EQ(anti.Row(), 2);
    ASSERT_EQ(anti.Col(), 1);
    EXPECT_NEAR(anti[0][0], 400.0, 400.0 * 0.02);
    EXPECT_NEAR(cross[0][0], 80.0, 80.0 * 0.1);
    EXPECT_GT(gm.Col(), 0);
}

TEST_F(Compute, MissingFeaturesHaveTheirCodes) {
    // A gain that never reaches 0 dB: no crossover, no phase margin.
    engine_.SetOpen(constant_response(f_, -10.0, -200.0));
    CMatrix res(0, 0), anti(0, 0), gm(0, 0), pm(0, 0), cross(0, 0);
    EXPECT_EQ(engine_.GetFeatures(&res, &anti, &gm, &pm, &cross), kNoPhaseMargin);
    // A phase that never reaches -180 degrees: no gain margin.
    engine_.SetOpen(response_of(f_, [](double f) { return std::complex<double>(0.0, -50.0 / f); }));
    EXPECT_EQ(engine_.GetFeatures(&res, &anti, &gm, &pm, &cross), kNoGainMargin);
    // A peak 2.5 dB high is no resonance.
    engine_.SetOpen(response_of(f_, [](double f) {
        const double bump = std::pow(10.0, 2.5 / 20.0 * std::exp(-std::pow(std::log(f / 300.0) / 0.05, 2)));
        return std::complex<double>(0.0, -50.0 / f) * bump;
    }));
    engine_.GetFeatures(&res, &anti, &gm, &pm, &cross);
    EXPECT_EQ(res.Col(), 0);
    EXPECT_EQ(anti.Col(), 0);
    // No response to read them from: nothing of an earlier reading is reported.
    CMatrix earlier_gm("12"), earlier_pm("60; 80"), earlier_cross("80");
    engine_.SetOpen(CMatrix("1 2; 3 4"));
    EXPECT_EQ(engine_.GetFeatures(&res, &anti, &earlier_gm, &earlier_pm, &earlier_cross), kNoPhaseMargin);
    EXPECT_EQ(earlier_gm.Col() + earlier_pm.Col() + earlier_cross.Col(), 0);
}

TEST_F(Compute, DecimationKeepsEveryFactorThSampleOfTheFilteredRecord) {
    CMatrix record(2, 9);
    for (int i = 0; i < 9; ++i) record[0][i] = record[1][i] = i;
    CMatrix b(1, 1), a(1, 1), out(0, 0);
    b[0][0] = 2.0;
    a[0][0] = 1.0;
    engine_.FilterAndDecimate(wrap_, &out, record, 4, &b, &a);
    ASSERT_EQ(out.Col(), 3);
    EXPECT_DOUBLE_EQ(out[1][2], 16.0);
    // A filter the routine refuses leaves the record unfiltered.
    CMatrix badB(1, 1), badA(1, 1);
    badB[0][0] = 1.0;
    badA[0][0] = 0.0;
    engine_.FilterAndDecimate(wrap_, &out, record, 2, &badB, &badA);
    ASSERT_EQ(out.Col(), 5);
    EXPECT_DOUBLE_EQ(out[0][4], 8.0);
}

TEST_F(Compute, AStageWhoseNyquistFrequencyDoesNotReachTheRangeIsSkipped) {
    engine_.SetTiming(kBase);
    // Band 1, stage 2 samples at base / 32: its Nyquist frequency is the minimum.
    ASSERT_EQ(engine_.SetFrequencyBand(kBase / 64, 2000.0), 1);
    const LoopModel loop;
    CMatrix out(0, 0);
    ResponseList stages;
    int valid = 0;
    ASSERT_EQ(engine_.CalcBandResponse(wrap_, &out, loop.record(2048, 3), 8.0 / kBase, engine_.GetBandData(1),
                                       &valid, &stages),
              0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(stages.anValid[0], 1);
    EXPECT_EQ(stages.anValid[1], 1);
    EXPECT_EQ(stages.anValid[2], 0);
    // With the minimum at band 0's own Nyquist frequency, every stage is skipped.
    ASSERT_EQ(engine_.SetFrequencyBand(kBase / 2, kBase), 1);
    ASSERT_EQ(engine_.CalcBandResponse(wrap_, &out, loop.record(2048, 0), 1.0 / kBase, engine_.GetBandData(0),
                                       &valid, &stages),
              0);
    EXPECT_EQ(valid, 0);
}

TEST_F(Compute, TheRecordsOfAKnownLoopGiveItsOpenAndClosedResponse) {
    // Band 0 from the loop at the base rate; band 1 from the same controller
    // stepped at an eighth of it, each with its own known response.
    const LoopModel fast;
    LoopModel slow;
    slow.rate = fast.rate / 8;
    engine_.SetTiming(fast.rate);
    ASSERT_EQ(engine_.SetFrequencyBand(10.0, 2000.0), 1);
    engine_.SetMode(kModeOpenLoop);
    engine_.TakeRecord(0, fast.record(2048, 0), 1.0 / fast.rate);
    engine_.TakeRecord(1, slow.record(2048, 0), 1.0 / slow.rate);
    ASSERT_EQ(engine_.CalcBandResponses(wrap_, 0), 0);
    ASSERT_EQ(engine_.CalcBandResponses(wrap_, 1), 0);
    ASSERT_EQ(engine_.MergeResponses(wrap_), 0);

    const CMatrix& open = engine_.GetOpenLoop();
    const CMatrix& closed = engine_.GetClosedLoop();
    ASSERT_EQ(open.Row(), 3);
    ASSERT_GT(open.Col(), 300);
    EXPECT_NEAR(open[0][0], 10.0, 1e-6);
    EXPECT_NEAR(open[0][open.Col() - 1], 2000.0, 1e-6);
    EXPECT_GE(open[2][0], -270.0);
    EXPECT_LT(open[2][0], 90.0);
    // Below the band join's cross-fade the slow loop answers, above it the fast one.
    const double blendLow = std::sqrt(engine_.GetBandJoin(0).dCenter * engine_.GetBandJoin(0).dLower);
    const double blendHigh = std::sqrt(engine_.GetBandJoin(0).dCenter * engine_.GetBandJoin(0).dUpper);
    for (double f : {12.0, 20.0, 45.0, 110.0, 150.0, 400.0, 1000.0, 1800.0}) {
        ASSERT_TRUE(f < blendLow || f > blendHigh) << f;
        const LoopModel& loop = f < blendLow ? slow : fast;
        int i = 0;
        while (open[0][i] < f) ++i;
        const std::complex<double> l = loop.open_loop(open[0][i]);
        EXPECT_NEAR(open[1][i], 20.0 * std::log10(std::abs(l)), 0.05) << f;
        const double phase = std::arg(l) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(std::remainder(open[2][i] - phase, 360.0), 0.0, 0.5) << f;
        const std::complex<double> t = l / (1.0 + l);
        EXPECT_NEAR(closed[1][i], 20.0 * std::log10(std::abs(t)), 0.05) << f;
    }
}

}  // namespace
