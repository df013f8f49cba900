// graph/graph_info.h
#pragma once
#include "graph/axis_info.h"
#include "graph/circle.h"
#include "graph/dpoint.h"
#include "graph/export.h"
#include "graph/graph_data.h"
#include "graph/label.h"
#include "graph/label_array.h"
#include "graph/line_point.h"
#include "platform/containers.h"
#include "platform/types.h"

class CDrawGraph;

namespace graph {

// Graph types and the kinds the automatic scaling distinguishes.
constexpr int kGraphStandard = 0;
constexpr int kGraphLog = 1;
constexpr int kGraphCircle = 2;
constexpr int kGraph3D = 3;
constexpr int kKindGeneral = 0;
constexpr int kKindGain = 1;
constexpr int kKindPhase = 2;
constexpr int kKindMargins = 3;

}  // namespace graph

// Search and zoom state of a region. The two doubles and the five spare ints
// are only initialised and copied.
struct tagMAGINFO {
    double m_dValue1 = 0.0;
    double m_dValue2 = 0.0;
    int m_bSearch = 0;
    int m_iSearchPlot = 0;
    int m_iSearchPoint = 0;
    int m_iSearchStep = 0;
    int m_i3DZoom = 0;
    int m_iSpare[5] = {};
};

using CLinePointArray = CArray<CLinePoint, const CLinePoint&>;

namespace graph {

// How a region learns the widest Y tick label of the regions its owning
// container holds. The container registers it; a region without owner
// measures (0, 0).
using OwnerLabelSize = CSize (*)(const CDrawGraph& owner);
GRAPH_API void set_owner_label_size(OwnerLabelSize measure);

}  // namespace graph

// One graph region of the view: type, axes, plots, circle and 3-D settings,
// the annotation overlay, the search state and the geometry that places it.
// Regions cross the plug-in boundary by value. Members are used directly by
// the host and the plug-ins.
class GRAPH_API CGraphInfo {
public:
    CGraphInfo();
    CGraphInfo(const CGraphInfo& src);
    CGraphInfo& operator=(const CGraphInfo& src);
    virtual ~CGraphInfo();

    void Init();
    void InitMagInfo();

    // The plots become a copy (an empty source leaves them).
    void SetGraphData(const CGraphData& data) { m_GraphData.SetGraphData(data); }
    void SetRgnNo(int n) { m_iRgnNo = n; }
    int GetRgnNo() const { return m_iRgnNo; }
    void SetAutoScale(int flag) { m_bAutoScale = flag; }
    void SetDisableFftFrq(int flag) { m_bDisableFftFrq = flag; }
    void SetFftFlag(int flag) { m_bFftFlag = flag; }
    // 1 and stored when 1 <= n <= 255, else 0.
    int SetFftCycle(int n);

    void SetCenterPos(const tagDPOINT& center) { m_stCircleData.m_ptCenterPos = center; }
    void SetCircleData(const tagCIRCLE_ES& data) { m_stCircleData = data; }
    void SetCircleKeep(const tagCIRCLE_ES& data) { m_stCircleKeep = data; }
    // n - 1 ticks on either side of the middle one: 2n - 1 in all; 0 and
    // nothing allocated when that is negative.
    int MakeCircleMem(int n);

    // Axis ranges from the first plot's bounding box; types back to standard.
    void MakeDefaultData();
    LONG GetDPointArrayGetMaxSize() const;
    LONG GetD3PointArrayGetMaxSize() const;

    // Tick labels as drawing generates them.
    void SetLabelArray();
    void SetLabelArrayTimeMode();
    void SetLabelArraySig();

    // Geometry.
    int IsDraw() const;
    void SetFirstRgnData(int region);
    void RecalcTerritory(int region, int offsetX, int offsetY);
    CPoint TransCoord(const tagDPOINT& p, const CRect& rect) const;
    int ClipPoint(POINT* a, POINT* b) const;
    int GetClickPoint(const CPoint& pt) const;
    // Size of the widest Y tick label of this region (first on a tie).
    CSize GetMaxLabelSize() const;
    // The widest Y tick label over the standard and logarithmic regions of the
    // owner; (0, 0) without owner.
    CSize GetWholeMaxLabelSize() const;

    // Automatic scaling.
    void UpdateScale();
    int GetAutoScaleAxis(CAxisInfo* x, CAxisInfo* y, CAxisInfo* z) const;
    int GetAutoCircleScale(double* scale, double* mag, CAxisInfo* x, CAxisInfo* y) const;
    void GetCircleScale(const double& err, double* out) const;
    void GetCircleScale(double* out, const double& mag) const;
    static double ValidDigit(const double& v, int digits, int up);
    int SearchZeroPoint(int plot, int from) const;
    int SearchZeroCross(int plot, int from) const;

    // 3-D box and camera.
    void Recalc3DAxisPos();
    void SetCameraPos(const tagDPOINT3& camera);
    void Get3DAreaSize(tagDPOINT3* size, tagDPOINT3* center) const;

    // 1. .. 33. in the order the layout fixes.
    int m_iGraphType = graph::kGraphStandard;
    int m_iGraphKind = graph::kKindGeneral;
    CLabel m_Title;
    int m_bDisableFftFrq = 1;
    int m_bAutoScale = 1;
    CAxisInfo m_AxisX{AxisStyle::X};
    CAxisInfo m_AxisY{AxisStyle::Y};
    CLabel m_SubLabel;  // carried with the region, not drawn
    CGraphData m_GraphData;
    int m_iRgnNo = 0;
    tagCIRCLEMEM m_stCircleMem;
    COLORREF m_crGrid = graph::kDefaultGridColor;
    CRect m_rcPlot;
    CRect m_rcPlotPrev;
    int m_iDragX = 0;
    int m_iDragY = 0;
    double m_dOverlayFx = 1.0;
    double m_dOverlayFy = 1.0;
    double m_dOverlayGx = 1.0;
    double m_dOverlayGy = 1.0;
    int m_iOffsetX = 0;
    int m_iOffsetY = 0;
    int m_iKeepOffsetX = 0;
    int m_iKeepOffsetY = 0;
    tagCIRCLE_ES m_stCircleData;
    tagCIRCLE_ES m_stCircleKeep;
    CAxisInfo m_AxisZ{AxisStyle::Z};
    tagDPOINT3 m_CameraPos{};
    tagDPOINT3 m_CameraKeep{};
    double m_dElevation = 0.0;
    double m_dAzimuth = 0.0;
    tagLINEDT3 m_st3DBox[9] = {};  // X axis, Y axis, seven box edges
    int m_iLastZoom = 1;
    int m_iPanX = 0;
    int m_iPanY = 0;
    int m_iKeepZoom = 0;
    int m_iKeepPanX = 0;
    int m_iKeepPanY = 0;
    tagMAGINFO m_stMag;
    tagMAGINFO m_stMagKeep;
    CDrawGraph* m_pOwner = nullptr;
    CLabelArray m_OverlayLabels;
    CLinePointArray m_OverlayLines;
    int m_bOverlayReset = 1;
    int m_bOverlayRefit = 0;
    int m_bRescaleOnCopy = 0;
    CRect m_rcOverlay;
    CRect m_rcOverlayKeep;
    int m_bOverlaySaved = 1;
    CLabelArray m_SavedOverlayLabels;
    CLinePointArray m_SavedOverlayLines;
    int m_bFftFlag = 0;
    int m_iFftCycle = -1;

protected:
    void SetGraphInfo(const CGraphInfo& s);
    void FreeCircleMem();
    void CopyCircleMem(const tagCIRCLEMEM& m);
    // Offset and overlay factors for the plot area now in use.
    void CalcTLRange();
    static double GetArrayMax(const double* a, int n, int* index = nullptr);
    static double GetArrayMin(const double* a, int n, int* index = nullptr);
    static int CastDoubelToInt(double v);
};
