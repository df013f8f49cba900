// host/model/pixel_point.h
#pragma once
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/object.h"
#include "platform/types.h"

class CGraphInfo;

// One pixel column a plot's polyline enters while the time graph is drawn.
struct _stPixelPoint {
    int m_iX;
    int m_iY;
    int m_iSampleIndex;  // the data point that produced the pixel
    int m_iEntryIndex;   // its own position in the plot's entries
};

// The entries of one plot, in increasing pixel x.
class AXIOTUNE_API CPixelPointData : public CObject {
public:
    CPixelPointData();
    CArray<_stPixelPoint> m_PointAry;
};

// The entries of one graph's plots, with the scales and origin of its plot
// area at the last drawing.
class AXIOTUNE_API CPixelPointGraphData : public CObject {
public:
    CPixelPointGraphData();
    CArray<CPixelPointData> m_PlotAry;
    double m_dXScale = 0.0;  // pixels per x unit
    double m_dYScale = 0.0;  // pixels per y unit
    POINT m_ptOrigin{0, 0};  // left and top of the plot area
};

// The pixel-point cache: filled by Graph while it draws the time graph, read
// by the cursor and the views to find the sample under a pixel. Operations
// with a graph or plot index that does not exist do nothing and answer 0 or
// false (Initialize creates them).
class AXIOTUNE_API CPixelPointGraphDataMng : public CObject {
public:
    CPixelPointGraphDataMng();

    void Initialize(int g, int p);
    void SetDrawRectInfo(int g, double xScale, double yScale, const POINT& origin);
    int Add(int g, int p, const POINT& pixel, int sampleIndex);
    void Finalize(int g, int p, int lastSampleIndex);
    // The entry nearest in x; false for an empty plot.
    bool SearchPixelPointData(int g, int p, const POINT& pixel, _stPixelPoint& found) const;
    void GetPlotNum(int g, int& count) const;
    int ConvertPlotToPixel(int g, const CGraphInfo* region, double x) const;
    // 0 at or left of the first entry, 1 at or right of the last (x moved
    // onto it), 2 inside or for an empty plot.
    short GetGraphEdgeInfo(int g, int p, int& x) const;
    // The x of the first and last entries inside the region's plot area.
    bool GetBothSidePoint(const CGraphInfo* region, int g, int p, int& left, int& right) const;
    // The pixel x of the entry offset entries away from the one nearest to x,
    // clamped at the ends, where x is pushed back to keep the distance; -1
    // for an empty plot.
    int GetPlotNumAwayPixel(int g, int p, int& x, int offset) const;
    void RemoveAllAt(int g);

    // Entry i of plot p of graph g; CInvalidArgException outside the arrays.
    const _stPixelPoint& GetEntry(int g, int p, int i) const;
    int GetEntryCount(int g, int p) const;

private:
    const CPixelPointData* plot(int g, int p) const;
    CPixelPointData* plot(int g, int p);
    int nearest(const CPixelPointData& data, int x) const;

    CArray<CPixelPointGraphData> m_GraphAry;
};
