// graph/graph_data.h
#pragma once
#include "commfunc/dpoint.h"
#include "graph/export.h"
#include "graph/plot.h"
#include "platform/types.h"

class CArchive;

// The plots of one graph region, numbered from 0. The plot array is owned:
// copies are deep, and two objects never share one array.
class GRAPH_API CGraphData {
public:
    CGraphData() = default;
    CGraphData(const CGraphData& other);
    // An exact copy; an empty source leaves this empty too (SetGraphData is
    // the merge that keeps the own plots).
    CGraphData& operator=(const CGraphData& other);
    // Takes the other's plots over without copying their points; the other
    // is left without plots.
    CGraphData(CGraphData&& other) noexcept;
    CGraphData& operator=(CGraphData&& other) noexcept;
    virtual ~CGraphData();

    void Init();
    void FreeData();
    void MakePlotData(int n);

    int IsPlot() const;
    int GetPlotCount() const { return m_iPlotNum; }
    // Plot p; an index outside the plots raises CInvalidArgException.
    CPlot& GetAt(int p);
    const CPlot& GetAt(int p) const;
    CPlot* GetPlotPtr(const LONG& p);
    const CPlot* GetPlotPtr(const LONG& p) const;

    void SetGraphData(const CGraphData& src);
    void AddPlot(const CGraphData& src);
    void RemovePlot(int p);
    // Resizes the plot array (not a point array).
    void ResizeDPointAry(const LONG& n);

    void SetDPointArray(int p, const double* x, const double* y, int n);
    void AddDPointArray(int p, const tagDPOINT& point);
    void AddD3PointArray(int p, const tagDPOINT3& point);
    tagDPOINT GetDPointArray(int p, int i) const;
    tagDPOINT3 GetD3PointArray(int p, int i) const;
    LONG GetDPointArraySize(int p) const;
    LONG GetD3PointArraySize(int p) const;
    void SetDPointArraySize(const int& p, const int& size, const int& growBy);
    void ClearDPointArray(const LONG& p);
    void FreeExtraDPointArray(const int& p);

    COLORREF GetPenCol(int p) const;
    void SetPenCol(int p, COLORREF color);
    COLORREF GetFigureCol(int p) const;
    void SetFigureCol(int p, COLORREF color);
    int GetFiguType(int p) const;
    void SetFiguType(int p, int type);
    int GetPlotLine(int p) const;
    void SetPlotLine(int p, int line);
    void GetLogPen(int p, LOGPEN* pen) const;
    void SetLogPen(int p, const LOGPEN& pen);
    void SetPlotColor(int p, const LOGPEN& pen) { SetLogPen(p, pen); }
    void SetDispFlag(int p, int flag);

    int GetPlotRect(int p, tagDPOINT* upper, tagDPOINT* lower) const;
    int GetPlotCenterPos(int p, tagDPOINT* center) const;

    // Effective plots are shown (display flag exactly 1) and have points.
    int IsEffectiveWave(const int& p) const;
    int IsEffectiveWaveDPointArray(const int& p) const;
    int GetEffectiveMaxWave() const;
    int GetEffectiveMaxWaveDPointArray() const;
    int GetEffectiveMinWave(const int& first, const int& last) const;
    // Page < 0 means plots 0 to 31; else the host's plot range of the page.
    int GetEffectiveMinWaveInPage(const int& page) const;
    int GetEffectiveMinWaveInPage(const int& page, int& found) const;
    int IsExistWaveInPage(const int& page) const;

    // 0 when plot p does not exist; else its points are serialised, 1.
    int SerializeDPointAry(const int& p, CArchive& ar);

protected:
    int IsPlot(int n) const;
    // Plot n counted from 1; a missing plot is reported to the user and the
    // default pen returned.
    LOGPEN GetPlotColor(int n) const;

private:
    CPlot& checked(int p) const;

    CPlot* m_pPlot = nullptr;
    int m_iPlotNum = 0;
};
