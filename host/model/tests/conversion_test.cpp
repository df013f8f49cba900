// host/model/tests/conversion_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "fake_hooks.h"
#include "graph/plot.h"
#include "host/model/local_temp_data.h"
#include "host/model/sampling_data_conv_type.h"
#include "host/model/sampling_data_item.h"
#include "platform/paths.h"

namespace {

using model::testing::make_graph;
using Points = std::vector<tagDPOINT>;

// Tests the wave conversions together with the temporary files that feed them. store() writes one
// file per wave; Convert is then given only an item, finds the raw points by wave number and fills
// the plot. Droop return differs, as it works on the points already in the plot. The file store is
// a singleton shared by the tests, so each test that reads waves first writes its own. The last
// group checks the files themselves: size, damage and deletion.
CSamplingDataItem wave(LONG number, LONG type = 32, LONG unit = 5) {
    CSamplingDataItem item;
    item.Create(number, number, CAxisNoInfo(1, unit, "X"), type);
    return item;
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and the
// calling test runs on.
void store(const std::vector<Points>& waves) {
    CGraphInfo graph = make_graph(waves);
    ASSERT_TRUE(CQVLocalTempData::GetInstance().WriteTempFiles(graph));
}

Points points_of(const CPlot& plot) {
    Points out;
    for (LONG i = 0; i < plot.GetDPointArraySize(); ++i) {
        out.push_back(plot.GetDPointAryElementAt(i));
    }
    return out;
}

void expect_points(const CPlot& plot, const Points& expected) {
    const Points got = points_of(plot);
    // Must stop here on a mismatch, since the loop indexes both vectors with one counter.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << i;
    }
}

const Points kPosition = {{0, 0}, {0.001, 0.002}, {0.002, 0.006}};

TEST(Conversion, SpeedOfAPositionWaveInMmPerMin) {
    store({kPosition});
    CWaveBaseInfo out = wave(0).GetWaveBaseInfo();
    CPlot plot;
    ASSERT_TRUE(FindSamplingDataConvType(4)->Convert(out, wave(0), CSamplingDataItem(), plot, 0.0));
    // 0.002 mm in 0.001 s is 2 mm/s, or 120 mm/min; the next step of 0.004 mm gives 240. The first
    // point has no predecessor and gets 0.
    expect_points(plot, {{0, 0}, {0.001, 120}, {0.002, 240}});
    EXPECT_EQ(std::string(out.GetUnitStr()), "mm/min");
}

TEST(Conversion, AccelerationOfAPositionWaveInMmPerSecondSquared) {
    store({kPosition});
    CWaveBaseInfo out = wave(0).GetWaveBaseInfo();
    CPlot plot;
    ASSERT_TRUE(FindSamplingDataConvType(8)->Convert(out, wave(0), CSamplingDataItem(), plot, 0.0));
    // The speeds are 2 and 4 mm/s, so the last point is (4 - 2) / 0.001 = 2000. The first two
    // points lack enough predecessors and stay 0.
    expect_points(plot, {{0, 0}, {0.001, 0}, {0.002, 2000}});
    EXPECT_EQ(std::string(out.GetUnitStr()), "mm/s2");
}

TEST(Conversion, DerivedWavesRefuseAZeroSampleInterval) {
    // The first two points share the time 0.5, which would mean a division by zero. The conversion
    // has to fail, put no infinite value in the plot and leave the unit at mm.
    store({{{0.5, 1.0}, {0.5, 2.0}, {0.6, 4.0}}});
    for (LONG id : {4, 8}) {
        CWaveBaseInfo out = wave(0).GetWaveBaseInfo();
        CPlot plot;
        EXPECT_FALSE(FindSamplingDataConvType(id)->Convert(out, wave(0), CSamplingDataItem(), plot, 0.0)) << id;
        for (const tagDPOINT& p : points_of(plot)) {
            EXPECT_TRUE(std::isfinite(p.y));
        }
        EXPECT_EQ(std::string(out.GetUnitStr()), "mm");
    }
}

TEST(Conversion, DifferenceOfWavesOfUnequalLength) {
    store({{{0, 1}, {1, 2}, {2, 3}}, {{10, 1}, {11, 1}, {12, 1}, {13, 4}, {14, 5}}});
    CWaveBaseInfo out;
    CPlot plot;
    ASSERT_TRUE(FindSamplingDataConvType(2)->Convert(out, wave(0), wave(1), plot, 0.0));
    // The shorter wave counts as 0 beyond its end, so the last values are 0 - 4 and 0 - 5. The
    // times come from the second, longer wave.
    expect_points(plot, {{10, 0}, {11, 1}, {12, 2}, {13, -4}, {14, -5}});
    EXPECT_EQ(out, wave(0).GetWaveBaseInfo());
    EXPECT_TRUE(FindSamplingDataConvType(2)->CheckTwoWave(wave(0), wave(1)));
    // Two waves pair up only if they match: a speed kind against a position kind is refused, and
    // so is the same kind with another axis unit.
    EXPECT_FALSE(FindSamplingDataConvType(2)->CheckTwoWave(wave(0), wave(1, 16)));
    EXPECT_FALSE(FindSamplingDataConvType(2)->CheckTwoWave(wave(0), wave(1, 32, 6)));
}

TEST(Conversion, BitExtractionTruncatesTowardZero) {
    store({{{0, 8.9}, {1, 7.0}, {2, -8.0}, {3, 1e12}}});
    CWaveBaseInfo out;
    CPlot plot;
    ASSERT_TRUE(FindSamplingDataConvType(16 + 3)->Convert(out, wave(0, 64), CSamplingDataItem(), plot, 0.0));
    // Bit 3 is tested: 8.9 is cut to 8 and has it, 7 does not, and -8 has it in two's complement.
    // 1e12 does not fit 32 bits and gives 0.
    expect_points(plot, {{0, 1}, {1, 0}, {2, 1}, {3, 0}});
}

TEST(Conversion, DroopReturnFoldsByTheReturnWidth) {
    const CSamplingDataConvType* droop = FindSamplingDataConvType(32);
    CGraphInfo graph = make_graph({{{0, 120}, {1, -70}}});
    CPlot& plot = graph.m_GraphData.GetAt(0);
    CWaveBaseInfo out;
    // Width 0 switches folding off, and the points pass unchanged.
    ASSERT_TRUE(droop->Convert(out, wave(0), CSamplingDataItem(), plot, 0.0));
    expect_points(plot, {{0, 120}, {1, -70}});
    ASSERT_TRUE(droop->Convert(out, wave(0), CSamplingDataItem(), plot, 50.0));
    // The remainder keeps its sign: 120 leaves 20 after two widths of 50, and -70 leaves -20 after
    // one.
    expect_points(plot, {{0, 20}, {1, -20}});
    CPlot empty;
    EXPECT_FALSE(droop->Convert(out, wave(0), CSamplingDataItem(), empty, 50.0));
}

TEST(ConversionTable, IdsNamesAndMasks) {
    EXPECT_EQ(FindSamplingDataConvType(28)->GetBitNo(), 12);
    EXPECT_EQ(FindSamplingDataConvType(33), nullptr);
    EXPECT_EQ(std::string(FindSamplingDataConvType(26)->GetName()), "bitA");
    // Four basic conversions, 16 bit extractions and droop return, which comes last at index 20.
    EXPECT_EQ(GetSamplingDataConvTypeList().GetSize(), 21);
    EXPECT_EQ(GetSamplingDataConvTypeList()[20], FindSamplingDataConvType(32));
    // Position feedback has mask 15, which contains 8 but not 32; droop has mask 3 without 8, and
    // a control input has mask 16 without 1.
    EXPECT_TRUE(wave(0, 32).CheckEnableConvType(FindSamplingDataConvType(8)));
    EXPECT_FALSE(wave(0, 34).CheckEnableConvType(FindSamplingDataConvType(8)));
    EXPECT_FALSE(wave(0, 64).CheckEnableConvType(FindSamplingDataConvType(1)));
    EXPECT_FALSE(wave(0, 32).CheckEnableConvType(FindSamplingDataConvType(32)));
}

// ---- temporary wave files

class TempWaveRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(TempWaveRoundTrip, KeepsEveryPoint) {
    Points points(static_cast<std::size_t>(GetParam()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Sine values use the full precision of a double, so the exact comparison below would
        // reveal a rounded copy.
        points[i] = tagDPOINT{static_cast<double>(i) * 0.001, std::sin(static_cast<double>(i))};
    }
    store({points});
    CPlot plot;
    ASSERT_TRUE(CQVLocalTempData::GetInstance().ReadTempFile(0, plot));
    ASSERT_EQ(plot.GetDPointArraySize(), GetParam());
    // back() on an empty vector is undefined, and the run with 0 points gets here too.
    if (!points.empty()) {
        EXPECT_EQ(plot.GetDPointAryElementAt(GetParam() - 1).y, points.back().y);
    }
}

// The counts straddle 65535, the largest value that fits the two bytes in front of the points.
INSTANTIATE_TEST_SUITE_P(Counts, TempWaveRoundTrip, ::testing::Values(0, 65534, 65535, 70000));

std::string temp_path(int wave) {
    return platform::fs::from_system_path(CQVLocalTempData::GetInstance().GetTempFileName(wave).view()).string();
}

TEST(TempWaveFile, TruncatedOrOverclaimingFilesReadAsFailures) {
    store({Points(100, tagDPOINT{1.0, 2.0})});
    std::string bytes;
    {
        std::ifstream in(temp_path(0), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Two bytes come first, then 16 per point for its two doubles.
    ASSERT_EQ(bytes.size(), 2u + 100u * 16u);
    // Three kinds of damage: a cut inside the last point, a cut inside the leading count, and a
    // count claiming far more points than the file holds.
    const std::vector<std::string> damaged = {bytes.substr(0, bytes.size() - 5), bytes.substr(0, 1),
                                              std::string("\xff\xff\xff\xff\xff\x7f", 6)};
    for (const std::string& content : damaged) {
        std::ofstream(temp_path(0), std::ios::binary | std::ios::trunc) << content;
        CPlot plot;
        // Filled beforehand, so that size 0 afterwards proves a failed read empties the plot.
        plot.SetDPointArraySize(3);
        EXPECT_FALSE(CQVLocalTempData::GetInstance().ReadTempFile(0, plot));
        EXPECT_EQ(plot.GetDPointArraySize(), 0);
    }
    CPlot plot;
    EXPECT_FALSE(CQVLocalTempData::GetInstance().ReadTempFile(7, plot));
    // The file of wave 0 still holds the last damaged content.
    EXPECT_FALSE(wave(0).ReadLocalTempFile(plot));
}

TEST(TempWaveFile, DeleteRemovesTheFolder) {
    store({kPosition});
    // From here on the name hides the helper store(), so the wave has to be written before this
    // line.
    CQVLocalTempData& store = CQVLocalTempData::GetInstance();
    EXPECT_TRUE(store.DeleteTempDir());
    CPlot plot;
    EXPECT_FALSE(store.ReadTempFile(0, plot));
    // The folder is already gone, and a second deletion reports failure.
    EXPECT_FALSE(store.DeleteTempDir());
}

}  // namespace
