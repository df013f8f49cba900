// graph/plot.cpp
#include "graph/plot.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/archive.h"

CPlot::~CPlot() = default;

// The copy constructor and operator= both end here, so a member added to CPlot is copied only if
// it is also listed below.
void CPlot::SetPlot(const CPlot& src) {
    if (this == &src) {
        return;
    }
    m_DPointAry.Copy(src.m_DPointAry);
    m_D3PointAry.Copy(src.m_D3PointAry);
    m_LogPen = src.m_LogPen;
    m_stFigureCol = src.m_stFigureCol;
    m_bPlotLine = src.m_bPlotLine;
    m_iFiguType = src.m_iFiguType;
}

// The old points go first, so n of zero or less leaves the plot empty; otherwise x and y must each
// hold n values.
void CPlot::SetDPointArray(const double* x, const double* y, int n) {
    m_DPointAry.RemoveAll();
    if (n <= 0) {
        return;
    }
    m_DPointAry.SetSize(n);
    tagDPOINT* points = m_DPointAry.GetData();
    for (int i = 0; i < n; ++i) {
        points[i] = tagDPOINT{x[i], y[i]};
    }
    m_DPointAry.FreeExtra();
}

void CPlot::SetD3PointArray(const double* x, const double* y, const double* z, int n) {
    m_D3PointAry.RemoveAll();
    if (n <= 0) {
        return;
    }
    m_D3PointAry.SetSize(n);
    tagDPOINT3* points = m_D3PointAry.GetData();
    for (int i = 0; i < n; ++i) {
        points[i] = tagDPOINT3{x[i], y[i], z[i]};
    }
    m_D3PointAry.FreeExtra();
}

void CPlot::SetDPointArraySize(const LONG& n) { m_DPointAry.SetSize(n); }

void CPlot::ClearDPointArray() { m_DPointAry.RemoveAll(); }

LONG CPlot::GetDPointArraySize() const { return static_cast<LONG>(m_DPointAry.GetSize()); }

tagDPOINT& CPlot::GetDPointAryElementAt(const LONG& i) { return m_DPointAry.ElementAt(i); }

const tagDPOINT& CPlot::GetDPointAryElementAt(const LONG& i) const {
    return m_DPointAry.ElementAt(i);
}

void CPlot::SetDpointAryAt(const LONG& i, const tagDPOINT& p) {
    if (i < 0 || i >= m_DPointAry.GetSize()) {
        return;
    }
    m_DPointAry.SetAt(i, p);
}

// Takes each extreme on its own, so the corners need not be points: (1, 5) and (3, 2) give upper
// (3, 5) and lower (1, 2). Without points, both outputs stay untouched.
int CPlot::GetPlotRect(tagDPOINT* upper, tagDPOINT* lower) const {
    const INT_PTR n = m_DPointAry.GetSize();
    if (n == 0) {
        return 0;
    }
    const tagDPOINT* points = m_DPointAry.GetData();
    // Starting from the first point rather than from zero keeps the box of a curve that lies
    // wholly below zero from being stretched up to the origin.
    tagDPOINT hi = points[0];
    tagDPOINT lo = points[0];
    for (INT_PTR i = 1; i < n; ++i) {
        hi.x = std::max(hi.x, points[i].x);
        hi.y = std::max(hi.y, points[i].y);
        lo.x = std::min(lo.x, points[i].x);
        lo.y = std::min(lo.y, points[i].y);
    }
    *upper = hi;
    *lower = lo;
    return 1;
}

int CPlot::GetPlotCenterPos(tagDPOINT* center) const {
    tagDPOINT upper{};
    tagDPOINT lower{};
    if (GetPlotRect(&upper, &lower) == 0) {
        return 0;
    }
    // The middle of the bounding box, not the mean of the points: x values 2, 3 and 6 give 2 + (6
    // - 2) * 0.5 = 4.
    center->x = lower.x + (upper.x - lower.x) * 0.5;
    center->y = lower.y + (upper.y - lower.y) * 0.5;
    return 1;
}

namespace {

// Points are moved in blocks of at most this many records.
constexpr std::size_t kSerialChunk = 0x7FFFFFF;
constexpr std::size_t kPointBytes = sizeof(tagDPOINT);

// Write and EnsureRead are handed the doubles with no byte swap here, so the little-endian record
// needs a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "point records are stored as the machine's own doubles");

}  // namespace

void CPlot::SerializeDPointAry(CArchive& ar) {
    if (ar.IsStoring()) {
        const std::size_t n = static_cast<std::size_t>(m_DPointAry.GetSize());
        ar.WriteCount(n);
        // Read through the const view: storing must not give this plot its
        // own copy of points it shares.
        const tagDPOINT* points = std::as_const(m_DPointAry).GetData();
        for (std::size_t done = 0; done < n;) {
            // A full block is 0x7FFFFFF * 16 = 0x7FFFFFF0 bytes, which still fits the UINT length;
            // the byte count of a huge array in one piece might not.
            const std::size_t chunk = std::min(kSerialChunk, n - done);
            ar.Write(points + done, static_cast<UINT>(chunk * kPointBytes));
            done += chunk;
        }
        return;
    }
    // Loaded aside, so that a failed load leaves the plot as it was.
    const std::size_t n = ar.read_bounded_count(kPointBytes);
    CDPointArray loaded;
    loaded.SetSize(static_cast<INT_PTR>(n));
    tagDPOINT* points = loaded.GetData();
    for (std::size_t done = 0; done < n;) {
        const std::size_t chunk = std::min(kSerialChunk, n - done);
        ar.EnsureRead(points + done, static_cast<UINT>(chunk * kPointBytes));
        done += chunk;
    }
    // Reached only after the last block; pen, marker and 3-D points keep their values, as loading
    // replaces the 2-D points alone.
    m_DPointAry = std::move(loaded);
}
