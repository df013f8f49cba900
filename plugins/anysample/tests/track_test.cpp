// The XY region of sampled tracks made here: the range is the span of both
// tracks with a tenth of it on either side (none for an axis standing
// still), in millimetres; a stored range stands when auto-scale is off.
#include <gtest/gtest.h>

#include <vector>

#include "graph/graph_info.h"
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/anysample/any_sample_measurement.h"
#include "plugins/anysample/strings.h"
#include "plugin_libs/measurement/strings.h"

// Checks how raw samples in metres become axis limits and plotted points in millimetres, and which
// settings the measurement turns down. The tests hand the sample pointers to a local range, fill
// its raw matrix directly and call DrawTrack, then read both the range and the graph. No NC takes
// part, since the raw data is written through a derived class.
AXIOTUNE_STRING_TABLE("AnySampleTest", anysample::AnySampleStrings(), measure::Strings(), framework::Strings())

namespace {

// A measurement whose raw data the test sets: rows of metres.
class TrackedSample : public anysample::CAnySampleMeasurement {
public:
    // Row 0 gets a counter in steps of 0.001 and rows 1 to 4 get the four tracks. The first track
    // sets the column count, so the other three must be at least as long.
    void SetRows(const std::vector<std::vector<double>>& rows) {
        const int n = static_cast<int>(rows[0].size());
        m_mtxRawData.ReNew(5, n);
        for (int i = 0; i < n; ++i) {
            m_mtxRawData[0][i] = i * 1e-3;
            for (int r = 0; r < 4; ++r) m_mtxRawData[r + 1][i] = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)];
        }
    }
};

// Members run minimum first, while SetRangePointers takes each maximum before its minimum, so the
// calls below pass the addresses swapped round.
struct Range {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

TEST(TrackRange, IsTheSpanOfBothTracksWithATenthEitherSide) {
    // In the first case x spans 10 to 30 mm, a tenth of 20 is 2, giving 8 to 32. In the second the
    // feedback's -2 widens the span to 12, giving -3.2 to 11.2.
    const struct {
        const char* name;
        std::vector<std::vector<double>> rows;  // x command, x feedback, y command, y feedback
        Range expected;
    } cases[] = {
        {"0.010 to 0.030 m on the first axis",
         {{0.010, 0.020, 0.030}, {0.011, 0.021, 0.029}, {0.0, 0.001, 0.002}, {0.0, 0.001, 0.002}},
         {8.0, 32.0, -0.2, 2.2}},
        {"the feedback beyond the command",
         {{0.0, 0.010, 0.0}, {-0.002, 0.010, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
         {-3.2, 11.2, 0.0, 0.0}},
        {"a first axis standing still",
         {{0.005, 0.005, 0.005}, {0.005, 0.005, 0.005}, {0.0, -0.010, 0.0}, {0.0, -0.010, 0.0}},
         {5.0, 5.0, -11.0, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedSample sample;
        Range range;
        // DrawTrack later writes through these pointers, so the range has to live until the
        // drawing is done.
        sample.SetRangePointers(&range.xMax, &range.xMin, &range.yMax, &range.yMin);
        sample.SetRows(c.rows);
        CGraphInfo graph;
        sample.DrawTrack(graph);
        EXPECT_NEAR(range.xMin, c.expected.xMin, 1e-9);
        EXPECT_NEAR(range.xMax, c.expected.xMax, 1e-9);
        EXPECT_NEAR(range.yMin, c.expected.yMin, 1e-9);
        EXPECT_NEAR(range.yMax, c.expected.yMax, 1e-9);
        EXPECT_NEAR(graph.m_AxisX.GetMinValue(), c.expected.xMin, 1e-9);
        EXPECT_NEAR(graph.m_AxisY.GetMaxValue(), c.expected.yMax, 1e-9);
        // The commanded path (plot 0) and the actual one (plot 1), in mm.
        ASSERT_EQ(graph.m_GraphData.GetPlotCount(), 2);
        EXPECT_NEAR(graph.m_GraphData.GetAt(0).GetDPointAryElementAt(1).x, c.rows[0][1] * 1000.0, 1e-9);
        EXPECT_NEAR(graph.m_GraphData.GetAt(1).GetDPointAryElementAt(1).y, c.rows[3][1] * 1000.0, 1e-9);
    }
}

TEST(TrackRange, AStoredRangeStandsWithoutAutoScale) {
    TrackedSample sample;
    Range range{-5.0, 5.0, -1.0, 1.0};
    EXPECT_EQ(sample.SetRangePointers(&range.xMax, &range.xMin, &range.yMax, &range.yMin), 1);
    sample.SetAutoScale(0);
    // Auto-scaling these tracks of 0 to 100 mm would give -10 to 110, so limits still at -5 and 5
    // show that the stored range was used.
    sample.SetRows({{0.0, 0.1}, {0.0, 0.1}, {0.0, 0.1}, {0.0, 0.1}});
    CGraphInfo graph;
    sample.DrawTrack(graph);
    EXPECT_EQ(graph.m_AxisX.GetMinValue(), -5.0);
    EXPECT_EQ(graph.m_AxisX.GetMaxValue(), 5.0);
    EXPECT_EQ(graph.m_AxisY.GetMinValue(), -1.0);
    EXPECT_EQ(range.xMax, 5.0) << "nothing written back";
    EXPECT_EQ(graph.m_bAutoScale, 0);
}

TEST(TrackRange, SettersRefuseWhatCannotBeMeasured) {
    anysample::CAnySampleMeasurement sample;
    // Only the third entry of the broken axes is negative, so one bad axis is enough to refuse the
    // whole set.
    const int systems[4] = {0, 0, 0, 0}, axes[4] = {0, 0, 1, 1}, broken[4] = {0, 0, -1, 1};
    EXPECT_EQ(sample.SetTargets(systems, axes), 1);
    EXPECT_EQ(sample.SetTargets(systems, broken), 0);
    EXPECT_EQ(sample.SetSamplingCycle(0), 0);
    EXPECT_EQ(sample.SetSamplingCycle(255), 1);
    Range reversed{2.0, 1.0, 0.0, 1.0};
    EXPECT_EQ(sample.SetRangePointers(&reversed.xMax, &reversed.xMin, &reversed.yMax, &reversed.yMin), 0);
}

}  // namespace
