// graph/graph_data.cpp
#include "graph/graph_data.h"

#include <algorithm>
#include <new>
#include <utility>

#include "graph/host_services.h"
#include "platform/exceptions.h"
#include "platform/message_box.h"
#include "platform/string.h"

namespace {

// Owns the plots of one region as a heap array plus a count, and finds which plots have something
// to show. SetGraphData, AddPlot, RemovePlot and ResizeDPointAry build and fill a new array before
// freeing the old one, so a failed allocation leaves the object as it was. Plots are reached in
// two ways: checked() raises for a bad index, while GetPlotPtr gives null, which its callers turn
// into 0 or into doing nothing. The page searches first ask the host which plots belong to a page.
constexpr UINT kIdsNoAppointedData = 3;
// A page below 0 stands for every plot slot of the time graph.
constexpr int kAllSlotsLast = 31;

// Turns the standard allocation failure into the platform's CMemoryException; other exceptions
// from a plot's constructor pass through unchanged.
CPlot* new_plots(int n) {
    try {
        return new CPlot[static_cast<std::size_t>(n)];
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
}

// A new plot array of count plots, filled by fill(plots) before it replaces
// the old one; the old array stays when filling fails.
template <typename Fill>
CPlot* build_plots(int count, Fill fill) {
    CPlot* plots = new_plots(count);
    try {
        fill(plots);
    } catch (...) {
        // Nothing owns the new array yet, so it has to be released here before the exception
        // travels on.
        delete[] plots;
        throw;
    }
    return plots;
}

}  // namespace

CGraphData::CGraphData(const CGraphData& other) { SetGraphData(other); }

CGraphData& CGraphData::operator=(const CGraphData& other) {
    if (this != &other) {
        // Needed because SetGraphData ignores a source without plots; without this the old plots
        // would survive the assignment. If the copy then throws, this object is left empty.
        FreeData();
        SetGraphData(other);
    }
    return *this;
}

// Exchanging the source's members for null and 0 keeps its destructor from deleting the array that
// now belongs here.
CGraphData::CGraphData(CGraphData&& other) noexcept
    : m_pPlot(std::exchange(other.m_pPlot, nullptr)), m_iPlotNum(std::exchange(other.m_iPlotNum, 0)) {}

CGraphData& CGraphData::operator=(CGraphData&& other) noexcept {
    if (this != &other) {
        FreeData();
        m_pPlot = std::exchange(other.m_pPlot, nullptr);
        m_iPlotNum = std::exchange(other.m_iPlotNum, 0);
    }
    return *this;
}

CGraphData::~CGraphData() { FreeData(); }

// Drops the pointer without deleting it, so FreeData has to come first when there are plots.
void CGraphData::Init() {
    m_pPlot = nullptr;
    m_iPlotNum = 0;
}

void CGraphData::FreeData() {
    delete[] m_pPlot;
    m_pPlot = nullptr;
    m_iPlotNum = 0;
}

// The old plots go before the allocation, so n <= 0 or a failed allocation leaves the object
// empty. The count is set last and never speaks of an array that is not there.
void CGraphData::MakePlotData(int n) {
    FreeData();
    if (n <= 0) {
        return;
    }
    m_pPlot = new_plots(n);
    m_iPlotNum = n;
}

int CGraphData::IsPlot() const { return m_pPlot != nullptr ? 1 : 0; }

// Takes a count, not an index: with 3 plots, 3 gives 1 and 4 gives 0. Zero and negative values
// also give 1 once there is an array, so callers test the lower bound themselves.
int CGraphData::IsPlot(int n) const { return m_pPlot != nullptr && m_iPlotNum >= n ? 1 : 0; }

// Const but returning a mutable plot, so that const getters and setters share one bounds check;
// constness covers the pointer, not the plots behind it.
CPlot& CGraphData::checked(int p) const {
    if (m_pPlot == nullptr || p < 0 || p >= m_iPlotNum) {
        throw CInvalidArgException();
    }
    return m_pPlot[p];
}

CPlot& CGraphData::GetAt(int p) { return checked(p); }
const CPlot& CGraphData::GetAt(int p) const { return checked(p); }

// The test for p < 0 cannot go: -1 would become IsPlot(0), which is 1 when plots exist. The
// pointer is good until the plot array is next replaced or freed.
CPlot* CGraphData::GetPlotPtr(const LONG& p) {
    if (p < 0 || IsPlot(p + 1) == 0) {
        return nullptr;
    }
    return &m_pPlot[p];
}

const CPlot* CGraphData::GetPlotPtr(const LONG& p) const {
    return const_cast<CGraphData*>(this)->GetPlotPtr(p);
}

void CGraphData::SetGraphData(const CGraphData& src) {
    if (this == &src || src.m_pPlot == nullptr) {
        return;
    }
    CPlot* plots = build_plots(src.m_iPlotNum, [&](CPlot* out) {
        for (int i = 0; i < src.m_iPlotNum; ++i) {
            out[i].SetPlot(src.m_pPlot[i]);
        }
    });
    // Freed only now, when the copy is complete; up to here a failure leaves the old plots in
    // place.
    FreeData();
    m_pPlot = plots;
    m_iPlotNum = src.m_iPlotNum;
}

void CGraphData::AddPlot(const CGraphData& src) {
    if (src.m_pPlot == nullptr) {
        return;
    }
    // Both counts are read before FreeData zeroes the member, and the source is read before it is
    // freed. An object can thus be appended to itself: 2 plots become 4.
    const int own = m_iPlotNum;
    const int added = src.m_iPlotNum;
    CPlot* plots = build_plots(own + added, [&](CPlot* out) {
        for (int i = 0; i < own; ++i) {
            out[i].SetPlot(m_pPlot[i]);
        }
        for (int i = 0; i < added; ++i) {
            out[own + i].SetPlot(src.m_pPlot[i]);
        }
    });
    FreeData();
    m_pPlot = plots;
    m_iPlotNum = own + added;
}

void CGraphData::RemovePlot(int p) {
    if (p < 0 || p >= m_iPlotNum) {
        return;
    }
    // Removing the last plot must leave a null pointer, since IsPlot() tests the pointer and not
    // the count.
    if (m_iPlotNum == 1) {
        FreeData();
        return;
    }
    const int count = m_iPlotNum - 1;
    CPlot* plots = build_plots(count, [&](CPlot* out) {
        // j falls one behind i after the removed plot: taking plot 1 out of 3 copies 0 to 0 and 2
        // to 1.
        for (int i = 0, j = 0; i < m_iPlotNum; ++i) {
            if (i != p) {
                out[j++].SetPlot(m_pPlot[i]);
            }
        }
    });
    FreeData();
    m_pPlot = plots;
    m_iPlotNum = count;
}

// Growing from 3 plots to 5 keeps the three and adds two default ones; shrinking to 2 drops plot
// 2. A size of 0 or less is ignored and does not clear the plots.
void CGraphData::ResizeDPointAry(const LONG& n) {
    if (n <= 0) {
        return;
    }
    CPlot* plots = build_plots(n, [&](CPlot* out) {
        const int kept = std::min<int>(n, m_iPlotNum);
        for (int i = 0; i < kept; ++i) {
            out[i].SetPlot(m_pPlot[i]);
        }
    });
    FreeData();
    m_pPlot = plots;
    m_iPlotNum = n;
}

void CGraphData::SetDPointArray(int p, const double* x, const double* y, int n) {
    checked(p).SetDPointArray(x, y, n);
}

void CGraphData::AddDPointArray(int p, const tagDPOINT& point) { checked(p).m_DPointAry.Add(point); }

void CGraphData::AddD3PointArray(int p, const tagDPOINT3& point) {
    checked(p).m_D3PointAry.Add(point);
}

tagDPOINT CGraphData::GetDPointArray(int p, int i) const { return checked(p).m_DPointAry.GetAt(i); }

tagDPOINT3 CGraphData::GetD3PointArray(int p, int i) const {
    return checked(p).m_D3PointAry.GetAt(i);
}

// A missing plot counts as having no points, whereas reading a point of it through GetDPointArray
// raises.
LONG CGraphData::GetDPointArraySize(int p) const {
    const CPlot* plot = GetPlotPtr(p);
    return plot != nullptr ? plot->GetDPointArraySize() : 0;
}

LONG CGraphData::GetD3PointArraySize(int p) const {
    const CPlot* plot = GetPlotPtr(p);
    return plot != nullptr ? static_cast<LONG>(plot->m_D3PointAry.GetSize()) : 0;
}

void CGraphData::SetDPointArraySize(const int& p, const int& size, const int& growBy) {
    checked(p).m_DPointAry.SetSize(size, growBy);
}

void CGraphData::ClearDPointArray(const LONG& p) {
    if (CPlot* plot = GetPlotPtr(p)) {
        plot->ClearDPointArray();
    }
}

void CGraphData::FreeExtraDPointArray(const int& p) { checked(p).m_DPointAry.FreeExtra(); }

COLORREF CGraphData::GetPenCol(int p) const { return checked(p).m_LogPen.lopnColor; }
void CGraphData::SetPenCol(int p, COLORREF color) { checked(p).m_LogPen.lopnColor = color; }
COLORREF CGraphData::GetFigureCol(int p) const { return checked(p).m_stFigureCol; }
void CGraphData::SetFigureCol(int p, COLORREF color) { checked(p).m_stFigureCol = color; }
int CGraphData::GetFiguType(int p) const { return checked(p).m_iFiguType; }
void CGraphData::SetFiguType(int p, int type) { checked(p).m_iFiguType = type; }
int CGraphData::GetPlotLine(int p) const { return checked(p).m_bPlotLine; }
void CGraphData::SetPlotLine(int p, int line) { checked(p).m_bPlotLine = line; }
void CGraphData::GetLogPen(int p, LOGPEN* pen) const { *pen = checked(p).m_LogPen; }
void CGraphData::SetLogPen(int p, const LOGPEN& pen) { checked(p).m_LogPen = pen; }

// Sets the same field as SetPlotLine, but passes over a missing plot where that one raises.
void CGraphData::SetDispFlag(int p, int flag) {
    if (CPlot* plot = GetPlotPtr(p)) {
        plot->m_bPlotLine = flag;
    }
}

LOGPEN CGraphData::GetPlotColor(int n) const {
    // n >= 1 is tested apart because IsPlot(0) gives 1 when plots exist, and n - 1 would then be
    // -1.
    if (n >= 1 && IsPlot(n) != 0) {
        return m_pPlot[n - 1].m_LogPen;
    }
    CString text;
    text.LoadString(kIdsNoAppointedData);
    AfxMessageBox(text);
    return graph::default_plot_pen();
}

int CGraphData::GetPlotRect(int p, tagDPOINT* upper, tagDPOINT* lower) const {
    return checked(p).GetPlotRect(upper, lower);
}

int CGraphData::GetPlotCenterPos(int p, tagDPOINT* center) const {
    return checked(p).GetPlotCenterPos(center);
}

int CGraphData::IsEffectiveWave(const int& p) const {
    const CPlot* plot = GetPlotPtr(p);
    return plot != nullptr && plot->m_bPlotLine == 1 && plot->GetDPointArraySize() > 0 ? 1 : 0;
}

int CGraphData::IsEffectiveWaveDPointArray(const int& p) const {
    const CPlot* plot = GetPlotPtr(p);
    return plot != nullptr && plot->GetDPointArraySize() > 0 ? 1 : 0;
}

// Finds the highest index of an effective plot, not a largest value; -1 when there is none.
int CGraphData::GetEffectiveMaxWave() const {
    for (int p = m_iPlotNum - 1; p >= 0; --p) {
        if (IsEffectiveWave(p) != 0) {
            return p;
        }
    }
    return -1;
}

int CGraphData::GetEffectiveMaxWaveDPointArray() const {
    for (int p = m_iPlotNum - 1; p >= 0; --p) {
        if (IsEffectiveWaveDPointArray(p) != 0) {
            return p;
        }
    }
    return -1;
}

// A range reaching outside the plots is refused whole, not trimmed: with 3 plots, 0 to 5 gives -1
// even if plot 0 is effective.
int CGraphData::GetEffectiveMinWave(const int& first, const int& last) const {
    if (m_pPlot == nullptr || first < 0 || first >= m_iPlotNum || last < 0 ||
        last >= m_iPlotNum || last < first) {
        return -1;
    }
    for (int p = first; p <= last; ++p) {
        if (IsEffectiveWave(p) != 0) {
            return p;
        }
    }
    return -1;
}

int CGraphData::GetEffectiveMinWaveInPage(const int& page) const {
    int found = 0;
    return GetEffectiveMinWaveInPage(page, found);
}

namespace {

// The slots to search, ends included, and the index to return when none of them is effective.
struct SlotRange {
    int first = 0;
    int last = kAllSlotsLast;
    int fallback = 0;
};

SlotRange page_range(int page) {
    SlotRange range;
    if (page >= 0) {
        graph::HostServices& host = graph::host_services();
        host.GetPlotIndexFromActivePages(page, range.first, range.last);
        range.fallback = host.ConvertTextViewIndexToPlotIndex(0);
    }
    return range;
}

}  // namespace

// The fallback is a plain plot index too, so found is what tells a hit from a miss.
int CGraphData::GetEffectiveMinWaveInPage(const int& page, int& found) const {
    found = 0;
    if (m_pPlot == nullptr) {
        return 0;
    }
    const SlotRange range = page_range(page);
    // The range may reach past the plots: slots 0 to 31 with 4 plots search 0 to 3. A range
    // starting beyond the last plot searches nothing and ends in the fallback.
    const int last = std::min(range.last, m_iPlotNum - 1);
    for (int p = std::max(range.first, 0); p <= last; ++p) {
        if (IsEffectiveWave(p) != 0) {
            found = 1;
            return p;
        }
    }
    return range.fallback;
}

int CGraphData::IsExistWaveInPage(const int& page) const {
    int found = 0;
    GetEffectiveMinWaveInPage(page, found);
    return found;
}

int CGraphData::SerializeDPointAry(const int& p, CArchive& ar) {
    CPlot* plot = GetPlotPtr(p);
    if (plot == nullptr) {
        return 0;
    }
    plot->SerializeDPointAry(ar);
    return 1;
}
