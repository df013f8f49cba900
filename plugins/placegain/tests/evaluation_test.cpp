// The overshoot figures of synthetic records whose overshoots are known by
// construction, and the steps through the gain table.
#include <gtest/gtest.h>

#include <vector>

#include "matwrap/matrix.h"
#include "platform/message_box.h"
#include "plugins/placegain/overshoot_tuning.h"

namespace {

using placegain::COvershootTuning;
using placegain::kAccMinus;
using placegain::kAccPlus;
using placegain::kDecMinus;
using placegain::kDecPlus;
using placegain::kNotMeasurable;

constexpr double kPeriod = 0.01;  // s per sample
constexpr double kUm = 1e-6;      // droop in metres

// A record built move by move: speed command and droop per sample.
struct RecordBuilder {
    std::vector<double> v, d;
    void Hold(int n, double speed, double droop) {
        for (int i = 0; i < n; ++i) {
            v.push_back(speed);
            d.push_back(droop);
        }
    }
    // A move of one direction: ramp, plateau with the droop bump
    // base -> peak -> settle, ramp down, then the stop with a dip past zero.
    void Move(double dir, int plateau, double base, double peak, double settle, double dip) {
        for (int i = 1; i <= 5; ++i) Hold(1, dir * i / 5.0, dir * base * i / 5.0);
        Hold(1, dir, dir * base);
        for (int i = 1; i <= 3; ++i) Hold(1, dir, dir * (base + (peak - base) * i / 3.0));
        for (int i = 1; i <= 6; ++i) Hold(1, dir, dir * (peak + (settle - peak) * i / 6.0));
        Hold(plateau - 10, dir, dir * settle);
        for (int i = 4; i >= 0; --i) Hold(1, dir * i / 5.0, dir * settle * i / 5.0);
        Hold(3, 0, dir * dip);
        Hold(20, 0, 0);
    }
    CMatrix Matrix() const {
        const int n = static_cast<int>(v.size());
        CMatrix m(5, n);
        for (int j = 0; j < n; ++j) {
            m[0][j] = j * kPeriod;
            m[3][j] = d[static_cast<std::size_t>(j)];
            m[4][j] = v[static_cast<std::size_t>(j)];
        }
        return m;
    }
};

struct EvaluationCase {
    const char* name;
    int variant;
    int plateau;  // samples of each plateau
    bool fourMoves;
    double expected[4];
};

class Evaluation : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(Evaluation, FindsTheOvershootOfEveryMove) {
    const EvaluationCase& c = GetParam();
    RecordBuilder b;
    b.Hold(10, 0, 0);
    b.Move(+1, c.plateau, 5 * kUm, 8 * kUm, 6 * kUm, -3 * kUm);
    b.Move(-1, c.plateau, 5 * kUm, 8 * kUm, 6 * kUm, -1 * kUm);
    if (c.fourMoves) {
        b.Move(+1, c.plateau, 5 * kUm, 9 * kUm, 6 * kUm, 0);
        b.Move(-1, c.plateau, 5 * kUm, 6 * kUm, 6 * kUm, 0);
    }
    COvershootTuning t;
    t.SetEvaluationVariant(c.variant);
    t.SetOvershootTolerance(0.5 * kUm);
    t.SetData(b.Matrix());
    t.EvaluateOvershoot();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(t.GetOvershoot()[k], c.expected[k], 1e-12) << c.name << " figure " << k;
}

INSTANTIATE_TEST_SUITE_P(Records, Evaluation, ::testing::Values(
    // acc = peak - valley after the peak; dec = dip past zero less the tolerance.
    EvaluationCase{"TwoMoves", 1, 60, false, {2 * kUm, 2 * kUm, 2.5 * kUm, 0.5 * kUm}},
    // A plateau under 0.3 s cannot be evaluated; the stops still can.
    EvaluationCase{"ShortPlateau", 1, 25, false, {kNotMeasurable, kNotMeasurable, 2.5 * kUm, 0.5 * kUm}},
    // Four moves: the larger of the two moves of each direction, no stops.
    EvaluationCase{"FourMoves", 0, 60, true, {3 * kUm, 2 * kUm, kNotMeasurable, kNotMeasurable}}),
    [](const ::testing::TestParamInfo<EvaluationCase>& info) { return std::string(info.param.name); });

TEST(Evaluation, RecordsWithoutMovesOrSamplesGiveNoFigureAndStayInside) {
    COvershootTuning t;
    t.SetEvaluationVariant(1);
    // Only a negative move: no positive plateau, and the deceleration window
    // of the negative move (mid - d1 + d2) reaches past the record's end.
    RecordBuilder b;
    b.Hold(40, 0, 0);
    b.Move(-1, 60, 5 * kUm, 8 * kUm, 6 * kUm, -1 * kUm);
    t.SetData(b.Matrix());
    t.EvaluateOvershoot();
    EXPECT_EQ(t.GetOvershoot()[kAccPlus], kNotMeasurable);
    EXPECT_NEAR(t.GetOvershoot()[kAccMinus], 2 * kUm, 1e-12);
    EXPECT_GE(t.GetOvershoot()[kDecMinus], 0.0);
    // A record of one sample (or none) has no figure at all.
    for (int n : {0, 1}) {
        t.SetData(CMatrix(5, n));
        t.EvaluateOvershoot();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(t.GetOvershoot()[k], kNotMeasurable) << n;
    }
}

// The current-peak question: the largest current feedback, of either sign,
// over the reference above 90 % (strictly). Cancelled, the step ends the run;
// not asked, the step goes on to read PGN1 (here without an NC: refused).
TEST(CurrentPeak, TheQuestionComesOnlyAboveNinetyPercentOfTheReference) {
    struct Case {
        double peak;       // % of rated current, sampled as a negative peak
        double reference;  // % of rated current (MAX_CURRENT_ORG)
        bool asked;
    } const cases[] = {
        {270.0, 300.0, false}, {270.5, 300.0, true}, {135.0, 150.0, false}, {136.0, 150.0, true}, {20.0, 300.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        RecordBuilder b;
        b.Hold(40, 0, 0);
        b.Move(1, 60, 5 * kUm, 8 * kUm, 6 * kUm, -1 * kUm);
        CMatrix data = b.Matrix();
        for (int j = 0; j < data.Col(); ++j) data[2][j] = -c.peak * j / (data.Col() - 1);
        platform::message_box::ScopedResponder boxes;
        boxes.responder.answer(IDCANCEL);
        COvershootTuning t;
        t.SetEvaluationVariant(1);
        ASSERT_EQ(t.SetCurrentReference(c.reference), 1);
        t.SetData(data);
        EXPECT_NEAR(t.GetCurrentPeakPercent(), c.peak / c.reference * 100.0, 1e-9);
        int done = 0;
        const int r = t.FixedGainStep(done, 0);
        EXPECT_EQ(boxes.responder.boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(r, placegain::kResultCurrentCancelled);
            EXPECT_EQ(done, 1);
        } else {
            EXPECT_NE(r, placegain::kResultCurrentCancelled);
            EXPECT_EQ(done, 0);
        }
    }
}

constexpr double kTable[] = {1, 2, 5, 10, 15, 23, 26, 33, 38, 47, 60, 70, 80, 90, 100};

struct StepCase {
    int iteration;
    double current;
    int down;
    double next;
};

class GainTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(GainTable, StepsToTheNeighbouringEntryAndStaysInsideTheTable) {
    const StepCase& c = GetParam();
    COvershootTuning t;
    t.SetGainTable(kTable);
    t.SetGainTableCount(15);
    // A later iteration steps from where the first left the index.
    if (c.iteration > 0) t.NextGainStep(0, c.current, c.down);
    EXPECT_EQ(t.NextGainStep(c.iteration, c.current, c.down), c.next);
    EXPECT_GE(t.GetGainIndex(), 0);
    EXPECT_LT(t.GetGainIndex(), 15);
}

INSTANTIATE_TEST_SUITE_P(Steps, GainTable, ::testing::Values(
    StepCase{0, 33, 1, 26}, StepCase{0, 33, 0, 38},
    // Off the table: the neighbour, not one further.
    StepCase{0, 40, 1, 38}, StepCase{0, 40, 0, 47},
    // The ends: no step out of the table.
    StepCase{0, 100, 0, 100}, StepCase{0, 1, 1, 1}, StepCase{0, 150, 0, 100},
    // Below the first entry the step goes up to it.
    StepCase{0, 0, 1, 1}, StepCase{0, 0, 0, 1},
    StepCase{1, 33, 1, 23}));

}  // namespace
