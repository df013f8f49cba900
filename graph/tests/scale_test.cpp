// graph/tests/scale_test.cpp
#include "graph/graph_info.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Checks the limits CGraphInfo picks when it scales its own axes, its searches for zeros along a
// plot, and the error scale and magnification of circle graphs. Each test builds a graph in
// memory, sets type, kind or radii directly on its fields, appends samples through add_plot and
// reads the results back. auto_range collects the x and y limits for the axis tests, while the
// circle tests pass their own output variables. Plots are numbered from 0 in the order they were
// added, which the zero searches rely on.
void add_plot(CGraphInfo& g, const std::vector<double>& x, const std::vector<double>& y) {
    CGraphData one;
    one.MakePlotData(1);
    // The count comes from x alone, so y must hold at least as many values.
    one.SetDPointArray(0, x.data(), y.data(), static_cast<int>(x.size()));
    g.m_GraphData.AddPlot(one);
}

struct Range {
    // auto_range fills these by position, so their order must match its return list.
    double xmin, xmax, ymin, ymax;
};

Range auto_range(const CGraphInfo& g) {
    CAxisInfo x, y, z;
    // A non-fatal check, because ASSERT_EQ works only in functions that return void.
    EXPECT_EQ(g.GetAutoScaleAxis(&x, &y, &z), 1);
    return {x.GetMinValue(), x.GetMaxValue(), y.GetMinValue(), y.GetMaxValue()};
}

}  // namespace

TEST(AutoScale, ValidDigitRoundsToSignificantDigits) {
    // Each case is value, digits, round-up flag and result. Rounding up goes away from zero, so
    // -0.01234 becomes -0.013; with the flag at 0 the rest is cut off, so 987 becomes 980. A value
    // that already fits, such as 2100, stays.
    const std::vector<std::tuple<double, int, int, double>> cases = {
        {0.01234, 2, 1, 0.013}, {-0.01234, 2, 1, -0.013}, {987, 2, 0, 980},
        {0.0, 2, 1, 0.0},       {10.5, 2, 1, 11.0},       {2100, 2, 1, 2100},
    };
    for (const auto& [v, digits, up, expected] : cases) {
        EXPECT_DOUBLE_EQ(CGraphInfo::ValidDigit(v, digits, up), expected) << v;
    }
}

TEST(AutoScale, PartExamples) {
    CGraphInfo empty;
    const Range none = auto_range(empty);
    EXPECT_EQ(none.ymin, -10.0);
    EXPECT_EQ(none.ymax, 10.0);
    EXPECT_EQ(none.xmin, 0.0);
    EXPECT_EQ(none.xmax, 0.0);

    // Samples that are all zero have no span of their own, yet must still give a range with some
    // height.
    CGraphInfo flat;
    add_plot(flat, {0, 1, 2}, {0, 0, 0});
    const Range zero = auto_range(flat);
    EXPECT_DOUBLE_EQ(zero.ymin, -11.0);
    EXPECT_DOUBLE_EQ(zero.ymax, 11.0);

    CGraphInfo gain;
    gain.m_iGraphType = graph::kGraphLog;
    gain.m_iGraphKind = graph::kKindGain;
    add_plot(gain, {10, 500, 2100}, {-3, 1, -20});
    const Range bode = auto_range(gain);
    EXPECT_EQ(bode.xmin, 10.0);
    // The upper x limit lies beyond the last sample, 2100, and the y range is symmetric although
    // the data runs from -20 to 1.
    EXPECT_EQ(bode.xmax, 2250.0);
    EXPECT_EQ(bode.ymin, -50.0);
    EXPECT_EQ(bode.ymax, 50.0);

    CGraphInfo positive;
    add_plot(positive, {1.23, 4.56}, {3, 7});
    const Range pos = auto_range(positive);
    EXPECT_DOUBLE_EQ(pos.ymin, 2.8);
    EXPECT_DOUBLE_EQ(pos.ymax, 7.4);
    // The x limits are the data rounded outward to two digits: 1.23 goes down to 1.2 and 4.56 up
    // to 4.6.
    EXPECT_DOUBLE_EQ(pos.xmin, 1.2);
    EXPECT_DOUBLE_EQ(pos.xmax, 4.6);
}

TEST(AutoScale, OtherKindsAndSigns) {
    // Mirror image of the positive case above: the same magnitudes with the sign turned, so each
    // minimum here is the negated maximum there.
    CGraphInfo negative;
    add_plot(negative, {-4.56, -1.23}, {-7, -3});
    const Range neg = auto_range(negative);
    EXPECT_DOUBLE_EQ(neg.ymax, -2.8);
    EXPECT_DOUBLE_EQ(neg.ymin, -7.4);
    EXPECT_DOUBLE_EQ(neg.xmin, -4.6);
    EXPECT_DOUBLE_EQ(neg.xmax, -1.2);

    CGraphInfo crossing;
    add_plot(crossing, {0, 1}, {5, 6});
    // The lowest value sits in the second plot and is larger in magnitude than the highest one, 6,
    // so -7 sets both limits. This fails if only the first plot is scanned.
    add_plot(crossing, {0, 1}, {2, -7});
    const Range cross = auto_range(crossing);
    EXPECT_DOUBLE_EQ(cross.ymax, 7.4);
    EXPECT_DOUBLE_EQ(cross.ymin, -7.4);

    CGraphInfo margins;
    margins.m_iGraphKind = graph::kKindMargins;
    add_plot(margins, {0, 10}, {-1, 1});  // crosses zero, but margins win
    const Range m = auto_range(margins);
    // The limits equal the data widened by a tenth of its span on each side: a span of 2 adds 0.2
    // in y, a span of 10 adds 1 in x.
    EXPECT_DOUBLE_EQ(m.ymin, -1.2);
    EXPECT_DOUBLE_EQ(m.ymax, 1.2);
    EXPECT_DOUBLE_EQ(m.xmin, -1.0);
    EXPECT_DOUBLE_EQ(m.xmax, 11.0);

    CGraphInfo phase;
    phase.m_iGraphType = graph::kGraphLog;
    phase.m_iGraphKind = graph::kKindPhase;
    add_plot(phase, {10, 3456}, {-10, -20});
    const Range ph = auto_range(phase);
    // The samples reach only from -20 to -10, so these y limits do not hug the data, whereas the x
    // maximum still follows it from 3456 to 3500.
    EXPECT_EQ(ph.ymin, -360.0);
    EXPECT_EQ(ph.ymax, 90.0);
    EXPECT_DOUBLE_EQ(ph.xmax, 3500.0);
}

TEST(AutoScale, UpdateScaleOnlyWhileAutoScaleIsOn) {
    CGraphInfo g;
    add_plot(g, {1, 2}, {3, 7});
    // A marker no scaling of this data would produce, so an untouched axis can be told from a
    // recomputed one.
    g.m_AxisY.SetMaxValue(123);
    g.SetAutoScale(0);
    g.UpdateScale();
    EXPECT_EQ(g.m_AxisY.GetMaxValue(), 123.0);
    g.SetAutoScale(1);
    g.UpdateScale();
    EXPECT_DOUBLE_EQ(g.m_AxisY.GetMaxValue(), 7.4);
    EXPECT_EQ(g.m_bAutoScale, 1);
}

TEST(AutoScale, ZeroSearches) {
    CGraphInfo g;
    add_plot(g, {0, 1, 2, 3}, {1, 0, 0, -1});
    add_plot(g, {0, 1, 2}, {1, 2, -3});
    add_plot(g, {0, 1, 2}, {1, 0, 2});
    add_plot(g, {0, 1, 2}, {0, 0, 5});
    // A crossing is reported at the sample before the sign changes or, as here, at the first of
    // the zeros between 1 and -1.
    EXPECT_EQ(g.SearchZeroCross(0, 0), 1);
    EXPECT_EQ(g.SearchZeroCross(1, 0), 1);
    // Plot 2 touches zero and turns back, and plot 3 starts at zero with no sign before it;
    // neither counts as a crossing.
    EXPECT_EQ(g.SearchZeroCross(2, 0), -1);
    EXPECT_EQ(g.SearchZeroCross(3, 0), -1);
    // Index 3 is just past the last sample and finds nothing, while a negative start throws.
    EXPECT_EQ(g.SearchZeroCross(1, 3), -1);
    EXPECT_THROW(g.SearchZeroCross(1, -1), CInvalidArgException);
    // This search wants a sample that is exactly zero, so plot 1, which jumps from 2 to -3, has
    // none.
    EXPECT_EQ(g.SearchZeroPoint(0, 0), 1);
    EXPECT_EQ(g.SearchZeroPoint(0, 3), -1);
    EXPECT_EQ(g.SearchZeroPoint(1, 0), -1);
}

TEST(CircleScale, AutomaticErrorScaleAndMagnification) {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraphCircle;
    g.m_stCircleData.m_dRefRadius = 10.0;
    // Radius 10 with a largest deviation of 0.0025 from the measured radius 10.
    add_plot(g, {10.0025, 0, -10}, {0, 9.999, 0});
    g.m_stCircleData.m_MeasuredRadius.Add(10.0);

    double scale = 0, mag = 0;
    CAxisInfo x, y;
    ASSERT_EQ(g.GetAutoCircleScale(&scale, &mag, &x, &y), 1);
    // h = 0.0025: g = 833.3 -> e = 834e-6; m = 2.5 / (3 e) = 999.2 -> f = 500.
    EXPECT_NEAR(scale, 834e-6, 1e-12);
    EXPECT_EQ(mag, 500.0);
    // Half the axis length is the reference radius plus three magnified error units, with a tenth
    // added: (1.251 + 10) * 1.1 = 12.3761. Both axes share it.
    EXPECT_NEAR(x.GetMaxValue(), (500 * 834e-6 * 3 + 10) * 1.1, 1e-9);
    EXPECT_NEAR(y.GetMinValue(), -(500 * 834e-6 * 3 + 10) * 1.1, 1e-9);

    g.m_stCircleData.m_bRadiusCompensation = 0;  // d = |R - r0| = 0: one micrometre
    g.GetAutoCircleScale(&scale, &mag, &x, &y);
    EXPECT_DOUBLE_EQ(scale, 1e-6);
    // 2.5 / 3e-6 is 833333.3, and the expected magnification keeps only whole thousands, 833000.
    EXPECT_EQ(mag, 833333.0 - 333.0);

    CGraphInfo nothing;  // no error at all: no magnification
    nothing.GetAutoCircleScale(&scale, &mag, &x, &y);
    // Both variables still hold the previous results, so the zeros prove that the call writes
    // them.
    EXPECT_EQ(scale, 0.0);
    EXPECT_EQ(mag, 0.0);
}

// A measured radius other than the reference one (a compensation R - r of
// 10 um): with compensation on (any value but 0) the error is taken from the
// measured radius, with it off from the gap between the two radii.
TEST(CircleScale, MeasuredRadiusOtherThanTheReferenceOne) {
    struct Case {
        int compensation;
        double scale;
        double mag;
    };
    // On: h = 0.0025 -> e = 834e-6, m = 999.2 -> f = 500. Off: d = 0.01 ->
    // g = 5000 -> e = 0.005, m = 166.7 -> f = 167.
    for (const Case c : {Case{1, 834e-6, 500.0}, Case{2, 834e-6, 500.0}, Case{-1, 834e-6, 500.0},
                         Case{0, 0.005, 167.0}}) {
        SCOPED_TRACE(c.compensation);
        CGraphInfo g;
        g.m_iGraphType = graph::kGraphCircle;
        g.m_stCircleData.m_dRefRadius = 10.0;
        g.m_stCircleData.m_bRadiusCompensation = c.compensation;
        // The radii are 9.9925, 9.9885 and 9.99, so the largest deviation from the measured 9.99
        // is again 0.0025; taken from the reference 10 it would be 0.0115.
        add_plot(g, {9.9925, 0, -9.99}, {0, 9.9885, 0});
        g.m_stCircleData.m_MeasuredRadius.Add(9.99);
        double scale = 0, mag = 0;
        CAxisInfo x, y;
        ASSERT_EQ(g.GetAutoCircleScale(&scale, &mag, &x, &y), 1);
        EXPECT_NEAR(scale, c.scale, 1e-12);
        EXPECT_EQ(mag, c.mag);
        // The reference radius 10 enters here, not the measured 9.99. With compensation off this
        // is (167 * 0.005 * 3 + 10) * 1.1 = 13.7555.
        const double limit = (c.mag * c.scale * 3 + 10.0) * 1.1;
        EXPECT_NEAR(x.GetMaxValue(), limit, 1e-9);
        EXPECT_NEAR(y.GetMinValue(), -limit, 1e-9);
    }
}

TEST(CircleScale, ConversionsFollowMagnificationTimesThreeTimesError) {
    CGraphInfo g;
    g.m_stCircleData.m_dRefRadius = 10.0;
    double out = -1;
    // The argument order selects the overload: error first yields a magnification, output pointer
    // first yields an error. Here 2.5 / (3 * 0.001) = 833.3 becomes 833.
    g.GetCircleScale(0.001, &out);
    EXPECT_EQ(out, 833.0);
    g.GetCircleScale(100.0, &out);  // q below 1: rounded up
    EXPECT_EQ(out, 1.0);
    // The preset -1 shows that a zero input leaves the output untouched.
    out = -1;
    g.GetCircleScale(0.0, &out);
    EXPECT_EQ(out, -1.0);
    g.GetCircleScale(&out, 500.0);
    // 2.5 / (3 * 500) is 0.0016667; the tight tolerance demands the value rounded to six decimals.
    EXPECT_NEAR(out, 0.001667, 1e-12);
    out = -1;
    g.GetCircleScale(&out, 0.0);
    EXPECT_EQ(out, -1.0);
}
