// graph/plot.h
#pragma once
#include "commfunc/dpoint.h"
#include "graph/export.h"
#include "platform/containers.h"
#include "platform/types.h"

class CArchive;

// Marker types drawn at a plot's points.
namespace graph {
constexpr int kFigureNone = 0;
constexpr int kFigureFilledSquare = 1;
constexpr int kFigureCircle = 2;
constexpr int kFigureCross = 3;
constexpr int kFigureTriangle = 4;
constexpr int kFigureSquare = 5;

// The default pen of a plot: solid, 1 by 1, red.
constexpr LOGPEN default_plot_pen() { return LOGPEN{PS_SOLID, POINT{1, 1}, 0x0000FF}; }
}  // namespace graph

// A plot's points are shared by the copies of the plot until one is changed:
// the host's document and the plug-in each keep a copy of every graph.
using CDPointArray = CSharedArray<tagDPOINT, const tagDPOINT&>;
using CD3PointArray = CArray<tagDPOINT3, const tagDPOINT3&>;

// One curve: its 2-D (and, for 3-D regions, 3-D) points, pen, marker and the
// display flag. Only the 2-D points are serialised.
class GRAPH_API CPlot {
public:
    CPlot() = default;
    CPlot(const CPlot& other) { SetPlot(other); }
    CPlot& operator=(const CPlot& other) {
        SetPlot(other);
        return *this;
    }
    virtual ~CPlot();

    void SetPlot(const CPlot& src);

    void SetDPointArray(const double* x, const double* y, int n);
    void SetDPointArraySize(const LONG& n);
    void ClearDPointArray();
    LONG GetDPointArraySize() const;
    // Point i; an index outside the array raises CInvalidArgException.
    tagDPOINT& GetDPointAryElementAt(const LONG& i);
    const tagDPOINT& GetDPointAryElementAt(const LONG& i) const;
    // Replaces point i; an index outside the array is ignored.
    void SetDpointAryAt(const LONG& i, const tagDPOINT& p);

    // 0 without points; else 1 with upper = (largest x, largest y) and
    // lower = (smallest x, smallest y).
    int GetPlotRect(tagDPOINT* upper, tagDPOINT* lower) const;
    int GetPlotCenterPos(tagDPOINT* center) const;

    void SetPlotColor(const LOGPEN& pen) { m_LogPen = pen; }
    LOGPEN& GetPlotColor() { return m_LogPen; }
    const LOGPEN& GetPlotColor() const { return m_LogPen; }

    // The element count in the archive's count form, then raw 16-byte
    // little-endian {x, y} records. A count the rest of the stream cannot
    // hold, or a short block, raises CArchiveException (end of file) before
    // anything is allocated for it.
    void SerializeDPointAry(CArchive& ar);

    // The members cross library boundaries by value and are used directly by
    // the host and the plug-ins.
    CDPointArray m_DPointAry;
    CD3PointArray m_D3PointAry;
    LOGPEN m_LogPen = graph::default_plot_pen();
    int m_bPlotLine = 1;
    int m_iFiguType = graph::kFigureNone;
    COLORREF m_stFigureCol = 0;

protected:
    friend class CGraphData;
    void SetD3PointArray(const double* x, const double* y, const double* z, int n);
};
