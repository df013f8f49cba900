// host/model/pixel_point.cpp
#include "host/model/pixel_point.h"

#include <algorithm>
#include <cmath>

#include "graph/graph_info.h"

namespace {

// Records, per graph and plot, the pixel columns a drawn line entered and the samples behind them,
// and finds entries again from a pixel x. A drawing calls Initialize to empty a plot, Add from
// left to right, then Finalize; SetDrawRectInfo stores the scale and origin that
// ConvertPlotToPixel uses. The nearest-entry lookups share one binary search and so depend on
// increasing x. The private plot() checks both indexes and gives null for a slot that does not
// exist.
constexpr INT_PTR kEntryBlock = 1024;
constexpr INT_PTR kInitialPlots = 32;
constexpr INT_PTR kGrowBy = 8;

}  // namespace

CPixelPointData::CPixelPointData() { m_PointAry.SetSize(0, kEntryBlock); }

// The first 32 plots exist from the start, so Add works on them even without Initialize.
CPixelPointGraphData::CPixelPointGraphData() { m_PlotAry.SetSize(kInitialPlots, kGrowBy); }

CPixelPointGraphDataMng::CPixelPointGraphDataMng() { m_GraphAry.SetSize(1, kGrowBy); }

const CPixelPointData* CPixelPointGraphDataMng::plot(int g, int p) const {
    if (g < 0 || g >= m_GraphAry.GetSize()) {
        return nullptr;
    }
    const CPixelPointGraphData& graph = m_GraphAry[g];
    if (p < 0 || p >= graph.m_PlotAry.GetSize()) {
        return nullptr;
    }
    return &graph.m_PlotAry[p];
}

CPixelPointData* CPixelPointGraphDataMng::plot(int g, int p) {
    // Reuses the index checks of the const overload; casting const away is allowed because this
    // object is not const here.
    return const_cast<CPixelPointData*>(static_cast<const CPixelPointGraphDataMng*>(this)->plot(g, p));
}

void CPixelPointGraphDataMng::Initialize(int g, int p) {
    if (g < 0 || p < 0) {
        return;
    }
    if (g >= m_GraphAry.GetSize()) {
        // Grows only, so graphs already present keep their plots. Growing may move the elements,
        // which is why the reference to the graph is taken afterwards.
        m_GraphAry.SetSize(g + 1);
    }
    CPixelPointGraphData& graph = m_GraphAry[g];
    if (p >= graph.m_PlotAry.GetSize()) {
        graph.m_PlotAry.SetSize(p + 1);
    }
    graph.m_PlotAry[p].m_PointAry.RemoveAll();
    graph.m_PlotAry[p].m_PointAry.SetSize(0, kEntryBlock);
}

void CPixelPointGraphDataMng::SetDrawRectInfo(int g, double xScale, double yScale, const POINT& origin) {
    // Unlike Initialize, this does not create the graph.
    if (g < 0 || g >= m_GraphAry.GetSize()) {
        return;
    }
    CPixelPointGraphData& graph = m_GraphAry[g];
    graph.m_dXScale = xScale;
    graph.m_dYScale = yScale;
    graph.m_ptOrigin = origin;
}

int CPixelPointGraphDataMng::Add(int g, int p, const POINT& pixel, int sampleIndex) {
    CPixelPointData* data = plot(g, p);
    if (data == nullptr) {
        return 0;
    }
    // The size before the insertion is the new entry's own position, which is stored with it and
    // returned.
    const int entry = static_cast<int>(data->m_PointAry.GetSize());
    data->m_PointAry.Add(_stPixelPoint{pixel.x, pixel.y, sampleIndex, entry});
    return entry;
}

void CPixelPointGraphDataMng::Finalize(int g, int p, int lastSampleIndex) {
    CPixelPointData* data = plot(g, p);
    if (data == nullptr) {
        return;
    }
    data->m_PointAry.FreeExtra();
    if (!data->m_PointAry.IsEmpty()) {
        // The last pixel column may cover several samples. If its entry was added with sample 95
        // and the data ends at 99, it now says 99, so a search at the right edge reaches the end
        // of the data.
        data->m_PointAry[data->m_PointAry.GetUpperBound()].m_iSampleIndex = lastSampleIndex;
    }
}

// Binary search for the entry closest to x. With entries at 10, 20 and 30, x = 24 gives 20 and x =
// 26 gives 30. An empty plot would give 0, which is no valid entry, so callers test for that
// first.
int CPixelPointGraphDataMng::nearest(const CPixelPointData& data, int x) const {
    const CArray<_stPixelPoint>& e = data.m_PointAry;
    const int n = static_cast<int>(e.GetSize());
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (x < e[mid].m_iX) {
            hi = mid - 1;
        } else if (x == e[mid].m_iX) {
            return mid;
        } else {
            lo = mid + 1;
        }
    }
    // Without an exact hit, lo is now the first entry right of x. It is 0 when x lies before all
    // entries and n when it lies behind them, and then there is just one neighbour to take.
    if (lo <= 0) {
        return 0;
    }
    if (lo >= n) {
        return n - 1;
    }
    // A tie goes to the left entry.
    return e[lo].m_iX - x < x - e[lo - 1].m_iX ? lo : lo - 1;
}

bool CPixelPointGraphDataMng::SearchPixelPointData(int g, int p, const POINT& pixel, _stPixelPoint& found) const {
    const CPixelPointData* data = plot(g, p);
    if (data == nullptr || data->m_PointAry.IsEmpty()) {
        return false;
    }
    found = data->m_PointAry[nearest(*data, pixel.x)];
    return true;
}

void CPixelPointGraphDataMng::GetPlotNum(int g, int& count) const {
    // For an unknown graph count keeps the caller's value, so it should be set beforehand.
    if (g >= 0 && g < m_GraphAry.GetSize()) {
        count = static_cast<int>(m_GraphAry[g].m_PlotAry.GetSize());
    }
}

int CPixelPointGraphDataMng::ConvertPlotToPixel(int g, const CGraphInfo* region, double x) const {
    if (region == nullptr || g < 0 || g >= m_GraphAry.GetSize()) {
        return 0;
    }
    const CPixelPointGraphData& graph = m_GraphAry[g];
    // With an axis minimum of 2.0, a scale of 50 and an origin at 40, x = 3.5 gives 1.5 * 50 + 40
    // = 115. The minimum comes from the region as it is now, scale and origin from the last
    // SetDrawRectInfo, so they have to belong to the same drawing.
    return static_cast<int>(
        std::trunc((x - region->m_AxisX.GetMinValue()) * graph.m_dXScale + graph.m_ptOrigin.x));
}

short CPixelPointGraphDataMng::GetGraphEdgeInfo(int g, int p, int& x) const {
    const CPixelPointData* data = plot(g, p);
    if (data == nullptr || data->m_PointAry.IsEmpty()) {
        return 2;
    }
    const CArray<_stPixelPoint>& e = data->m_PointAry;
    // Tested first, so a plot with a single entry answers 0 when x is exactly on it.
    if (x <= e[0].m_iX) {
        x = e[0].m_iX;
        return 0;
    }
    if (x >= e[e.GetUpperBound()].m_iX) {
        x = e[e.GetUpperBound()].m_iX;
        return 1;
    }
    return 2;
}

bool CPixelPointGraphDataMng::GetBothSidePoint(const CGraphInfo* region, int g, int p, int& left,
                                               int& right) const {
    const CPixelPointData* data = plot(g, p);
    if (region == nullptr || data == nullptr || data->m_PointAry.IsEmpty()) {
        return false;
    }
    const CArray<_stPixelPoint>& e = data->m_PointAry;
    const CRect& area = region->m_rcPlot;
    int first = nearest(*data, area.left);
    // The nearest entry may lie just outside the area. With entries at 10, 20 and 30 and a left
    // edge at 13, the nearest is 10, so the search moves on to 20.
    if (e[first].m_iX < area.left && first < e.GetUpperBound()) {
        ++first;
    }
    int last = nearest(*data, area.right);
    if (e[last].m_iX > area.right && last > 0) {
        --last;
    }
    left = e[first].m_iX;
    right = e[last].m_iX;
    return true;
}

int CPixelPointGraphDataMng::GetPlotNumAwayPixel(int g, int p, int& x, int offset) const {
    const CPixelPointData* data = plot(g, p);
    if (data == nullptr || data->m_PointAry.IsEmpty()) {
        return -1;
    }
    const CArray<_stPixelPoint>& e = data->m_PointAry;
    const int n = static_cast<int>(e.GetSize());
    // The offset counts entries, not pixels; a negative one goes left.
    const int j = nearest(*data, x) + offset;
    if (j >= 0 && j < n - 1) {
        return e[j].m_iX;
    }
    if (j >= n - 1) {
        // Past the right end: with 100 entries, x nearest entry 95 and offset 10, the target would
        // be 105. The result is entry 99, and x moves back to entry 89, still 10 away.
        x = e[std::clamp(n - 1 - offset, 0, n - 1)].m_iX;
        return e[n - 1].m_iX;
    }
    // Past the left end: from entry 4 with offset -10, the result is entry 0 and x moves to entry
    // 10.
    x = e[std::clamp(-offset, 0, n - 1)].m_iX;
    return e[0].m_iX;
}

void CPixelPointGraphDataMng::RemoveAllAt(int g) {
    if (g >= 0 && g < m_GraphAry.GetSize()) {
        // Removes the plots but keeps the graph with its scale and origin; Initialize has to
        // create the plots again before Add stores anything.
        m_GraphAry[g].m_PlotAry.RemoveAll();
    }
}

const _stPixelPoint& CPixelPointGraphDataMng::GetEntry(int g, int p, int i) const {
    const CPixelPointData* data = plot(g, p);
    if (data == nullptr) {
        throw CInvalidArgException();
    }
    // The reference points into the array and is valid only until its entries are changed by an
    // Initialize or Add.
    return data->m_PointAry.GetAt(i);
}

int CPixelPointGraphDataMng::GetEntryCount(int g, int p) const {
    const CPixelPointData* data = plot(g, p);
    return data != nullptr ? static_cast<int>(data->m_PointAry.GetSize()) : 0;
}
