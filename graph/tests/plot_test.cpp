// graph/tests/plot_test.cpp
#include "graph/graph_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace {

// Checks the point storage of CPlot and the plot list of CGraphData. Storage tests send a plot
// through store, inspect or damage the raw bytes with bytes_of and write_bytes, and read them back
// with load. The other tests work mostly in memory, on copying, editing, index errors, bounds and
// the search for plots that are shown and have points. Files go to the folder named by
// AXIOTUNE_SCRATCH_DIR, which must be set.
std::string scratch_file(const char* name) {
    return (std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / name).string();
}

// The count comes from x alone, so y must hold at least as many values.
CPlot plot_of(const std::vector<double>& x, const std::vector<double>& y) {
    CPlot plot;
    plot.SetDPointArray(x.data(), y.data(), static_cast<int>(x.size()));
    return plot;
}

void store(const std::string& path, CPlot& plot) {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    plot.SerializeDPointAry(ar);
    // The archive buffers its output and flushes it on Close, so it has to close while the file is
    // still open.
    ar.Close();
    file.Close();
}

// No explicit closing is needed: the archive is destroyed before the file it reads, also when a
// damaged stream throws, and the exception reaches the caller.
void load(const std::string& path, CPlot& plot) {
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    plot.SerializeDPointAry(ar);
}

std::string bytes_of(const std::string& path) {
    CFile file(path.c_str(), CFile::modeRead);
    std::string bytes(file.GetLength(), '\0');
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // modeCreate truncates an existing file, so a shorter damaged stream keeps no tail of the
    // previous one.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
}

}  // namespace

TEST(PointArray, LargeArrayUsesTheLongCountFormAndLoadsBackEqual) {
    // 70,000 is above 65,535, the largest 16-bit value, so the count cannot fit the two-byte form.
    const int n = 70000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i * 0.5;
        y[i] = -1.0 / (i + 1);
    }
    CPlot plot = plot_of(x, y);
    const std::string path = scratch_file("big.dat");
    store(path, plot);

    const std::string bytes = bytes_of(path);
    // Two marker bytes, four count bytes and 16 bytes a point: 1,120,006 in all.
    ASSERT_EQ(bytes.size(), 6u + 16u * n);
    // The explicit length 6 keeps the final zero byte, where a plain C string would end.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFF\x70\x11\x01\x00", 6));  // 70,000 LE
    double first[2];
    // Skipping the 6-byte header and point 0 gives offset 22; for i = 1 the values are 0.5 and
    // -1/2. memcpy avoids reading doubles at an unaligned address.
    std::memcpy(first, bytes.data() + 6 + 16, 16);  // point 1, raw {x, y}
    EXPECT_EQ(first[0], 0.5);
    EXPECT_EQ(first[1], -0.5);

    CPlot back;
    load(path, back);
    ASSERT_EQ(back.GetDPointArraySize(), n);
    // Samples 71 points, from 0 to 69,790; exact comparison works because the doubles are stored
    // raw.
    for (int i = 0; i < n; i += 997) {
        EXPECT_EQ(back.GetDPointAryElementAt(i).x, x[i]);
        EXPECT_EQ(back.GetDPointAryElementAt(i).y, y[i]);
    }
}

TEST(PointArray, ShortCountsUseTwoBytes) {
    CPlot plot = plot_of({1.0, 2.0}, {3.0, 4.0});
    const std::string path = scratch_file("small.dat");
    store(path, plot);
    const std::string bytes = bytes_of(path);
    ASSERT_EQ(bytes.size(), 2u + 32u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x02\x00", 2));
}

TEST(PointArray, DamagedStreamsFailWithoutTouchingThePlot) {
    CPlot plot = plot_of({1.0, 2.0, 3.0}, {1.0, 2.0, 3.0});
    const std::string path = scratch_file("damaged.dat");
    store(path, plot);
    const std::string good = bytes_of(path);

    // The good stream is 2 + 3 * 16 = 50 bytes. The first case keeps 45 and cuts into point 2, the
    // second claims 2,147,483,647 points with only 48 bytes behind the count, and the third holds
    // half of a two-byte count.
    const std::vector<std::string> damaged = {
        good.substr(0, good.size() - 5),                         // short record block
        std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6) + good.substr(2),  // count far beyond the file
        std::string("\x01", 1),                                  // short count
    };
    for (const std::string& bytes : damaged) {
        write_bytes(path, bytes);
        // A fresh plot with one recognisable point shows that a failed load leaves the old
        // contents in place, not a partial or emptied array.
        CPlot target = plot_of({9.0}, {9.0});
        EXPECT_THROW(load(path, target), CArchiveException);
        ASSERT_EQ(target.GetDPointArraySize(), 1);
        EXPECT_EQ(target.GetDPointAryElementAt(0).x, 9.0);
    }
}

TEST(GraphData, SetGraphDataFromAnEmptySourceKeepsThePlots) {
    CGraphData target;
    target.MakePlotData(2);
    target.SetDPointArray(1, std::vector<double>{1.0}.data(), std::vector<double>{2.0}.data(), 1);
    target.SetGraphData(CGraphData());
    EXPECT_EQ(target.GetPlotCount(), 2);
    EXPECT_EQ(target.GetDPointArraySize(1), 1);

    CGraphData src;
    src.MakePlotData(1);
    src.SetPenCol(0, 0x123456);
    target.SetGraphData(src);
    EXPECT_EQ(target.GetPlotCount(), 1);
    EXPECT_EQ(target.GetPenCol(0), 0x123456u);
    // Changing the source after the copy would show up in target if both held the same plot.
    src.SetPenCol(0, 0);
    EXPECT_EQ(target.GetPenCol(0), 0x123456u) << "copies never share plots";
}

TEST(GraphData, PlotArrayEditing) {
    CGraphData data;
    data.MakePlotData(3);
    for (int p = 0; p < 3; ++p) {
        // Types 1, 2 and 3 tag the plots, so after removing index 1 the tag 3 at that index proves
        // that later plots move down.
        data.SetFiguType(p, p + 1);
    }
    data.RemovePlot(1);
    ASSERT_EQ(data.GetPlotCount(), 2);
    EXPECT_EQ(data.GetFiguType(1), 3);
    data.RemovePlot(5);  // out of range: nothing
    EXPECT_EQ(data.GetPlotCount(), 2);

    CGraphData more;
    more.MakePlotData(1);
    more.SetFiguType(0, 5);
    data.AddPlot(more);
    ASSERT_EQ(data.GetPlotCount(), 3);
    EXPECT_EQ(data.GetFiguType(2), 5);

    // Despite its name, this changes the number of plots: growing keeps the tags 1, 3, 5 and adds
    // a plot of type 0, while a size of 0 changes nothing.
    data.ResizeDPointAry(4);
    ASSERT_EQ(data.GetPlotCount(), 4);
    EXPECT_EQ(data.GetFiguType(2), 5);
    EXPECT_EQ(data.GetFiguType(3), 0);
    data.ResizeDPointAry(0);
    EXPECT_EQ(data.GetPlotCount(), 4);

    CGraphData single;
    single.MakePlotData(1);
    single.RemovePlot(0);
    EXPECT_EQ(single.IsPlot(), 0);
    // With no plots left the pointer getter returns null, unlike GetAt, which throws for a bad
    // index.
    EXPECT_EQ(single.GetPlotPtr(0), nullptr);
}

TEST(GraphData, IndexErrorsAreOrderlyFailures) {
    CGraphData data;
    data.MakePlotData(1);
    data.AddDPointArray(0, tagDPOINT{1.0, 2.0});
    // Reading an element that does not exist throws, but asking a missing plot for its size gives
    // 0 and writing past the end is ignored.
    EXPECT_THROW(data.GetDPointArray(0, 1), CInvalidArgException);
    EXPECT_THROW(data.GetDPointArray(1, 0), CInvalidArgException);
    EXPECT_THROW(data.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(data.GetAt(0).GetDPointAryElementAt(-1), CInvalidArgException);
    EXPECT_EQ(data.GetDPointArraySize(7), 0);
    data.GetAt(0).SetDpointAryAt(3, tagDPOINT{5.0, 5.0});  // ignored
    EXPECT_EQ(data.GetDPointArray(0, 0).x, 1.0);
}

TEST(GraphData, PlotRectAndCentre) {
    // A single point gives a valid rectangle of zero size with both corners on the point; an empty
    // plot returns 0 instead.
    CPlot one = plot_of({2.0}, {-3.0});
    tagDPOINT upper{}, lower{}, centre{};
    ASSERT_EQ(one.GetPlotRect(&upper, &lower), 1);
    EXPECT_EQ(upper.x, 2.0);
    EXPECT_EQ(lower.y, -3.0);
    EXPECT_EQ(upper.y, lower.y);
    EXPECT_EQ(CPlot().GetPlotRect(&upper, &lower), 0);
    EXPECT_EQ(CPlot().GetPlotCenterPos(&centre), 0);

    // Each corner is built per axis and need not be a point: the maxima give (4, 10), the minima
    // (0, -2), and their midpoint is (2, 4).
    CPlot box = plot_of({0.0, 4.0, 1.0}, {10.0, 2.0, -2.0});
    ASSERT_EQ(box.GetPlotRect(&upper, &lower), 1);
    EXPECT_EQ(upper.x, 4.0);
    EXPECT_EQ(upper.y, 10.0);
    EXPECT_EQ(lower.x, 0.0);
    EXPECT_EQ(lower.y, -2.0);
    ASSERT_EQ(box.GetPlotCenterPos(&centre), 1);
    EXPECT_EQ(centre.x, 2.0);
    EXPECT_EQ(centre.y, 4.0);
}

TEST(GraphData, EffectivePlotsAreShownAndHavePoints) {
    CGraphData data;
    EXPECT_EQ(data.GetEffectiveMaxWave(), -1);
    // Starting from 7 proves that the call resets found. Callers must check it, since the return
    // value 0 can mean either plot 0 or nothing found.
    int found = 7;
    EXPECT_EQ(data.GetEffectiveMinWaveInPage(-1, found), 0);
    EXPECT_EQ(found, 0);

    data.MakePlotData(3);
    for (int p = 0; p < 3; ++p) {
        data.AddDPointArray(p, tagDPOINT{1.0, 1.0});
        // All three plots have points but none is shown, so the page search finds nothing while
        // the search by points alone still gives 2.
        data.SetPlotLine(p, 0);
    }
    found = 7;
    EXPECT_EQ(data.GetEffectiveMinWaveInPage(-1, found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(data.IsExistWaveInPage(-1), 0);
    EXPECT_EQ(data.GetEffectiveMaxWaveDPointArray(), 2);

    data.SetDispFlag(2, 1);
    data.SetDispFlag(9, 1);  // missing plot: nothing
    EXPECT_EQ(data.GetEffectiveMinWaveInPage(-1, found), 2);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(data.GetEffectiveMinWaveInPage(1, found), 2);  // page 1 holds slots 0 to 7
    EXPECT_EQ(data.GetEffectiveMaxWave(), 2);
    // Plot 2 is the only one shown, so just one of these argument pairs reaches it and the others
    // give -1.
    EXPECT_EQ(data.GetEffectiveMinWave(0, 1), -1);
    EXPECT_EQ(data.GetEffectiveMinWave(0, 2), 2);
    EXPECT_EQ(data.GetEffectiveMinWave(0, 3), -1);
    EXPECT_EQ(data.GetEffectiveMinWave(2, 1), -1);
    data.SetPlotLine(1, 2);  // only exactly 1 counts as shown
    EXPECT_EQ(data.IsEffectiveWave(1), 0);
    EXPECT_EQ(data.IsEffectiveWaveDPointArray(1), 1);
    EXPECT_EQ(data.GetEffectiveMinWaveInPage(2, found), 0);  // row 0 of the active page 1
    EXPECT_EQ(found, 0);
}

TEST(GraphData, SerialisesOnlyExistingPlots) {
    CGraphData data;
    const std::string path = scratch_file("plot1.dat");
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    // With no plot the call returns 0 and writes nothing; the file's two bytes are the zero count
    // of the empty plot stored by the second call.
    EXPECT_EQ(data.SerializeDPointAry(0, ar), 0);
    data.MakePlotData(1);
    EXPECT_EQ(data.SerializeDPointAry(0, ar), 1);
    ar.Close();
    file.Close();
    EXPECT_EQ(bytes_of(path), std::string("\x00\x00", 2));
}
