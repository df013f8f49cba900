// graph/graph_info.h
#pragma once
#include <optional>

#include "commfunc/dpoint.h"
#include "graph/axis_info.h"
#include "graph/circle.h"
#include "graph/export.h"
#include "graph/graph_data.h"
#include "graph/label.h"
#include "graph/label_array.h"
#include "graph/line_point.h"
#include "platform/containers.h"
#include "platform/types.h"

class CDC;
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
    // As the copy, with src's plots taken over instead of copied (src is
    // left without plots).
    CGraphInfo& operator=(CGraphInfo&& src);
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
    // Clears the show-cursor flag of the owning container.
    void ShowCursorFlagOFF();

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
    // The same, measured on the DC (as the screen measures without one).
    CSize GetWholeMaxLabelSize(CDC* dc) const;

    // Drawing: the region into the shared view state's target (printer,
    // image or the graph view's bitmap), and the modes it dispatches to.
    void OnDraw(const int& index);
    // Fills the region white; 1 without a graph window (or when the region
    // is not drawn or no DC is to be had), else 0.
    int ClearGraph() const;
    void DrawStdGraph(const CRect& rect, const CPoint& position, CDC* dc);
    void DrawLogGraph(const CRect& rect, const CPoint& position, CDC* dc);
    void DrawStdGraphTimeMode(const CRect& rect, const CPoint& position, CDC* dc, int index);
    void DrawCircleGraph(const CRect& rect, const CPoint& position, CDC* dc);
    // A circle about the centre through p; left out when its box would be
    // wider or higher than 8191 pixels.
    void DrawCircle(CDC* dc, const tagDPOINT& p) const;
    // The annotation overlay: labels and lines.
    void DrawTextA(CDC* dc);
    void DrawLine(CDC* dc);

    // Search and cursor read-outs.
    int GetSearchLineBmp(CDC* dc);
    void GetPlSearchLineBmp(CDC* dc, int first);
    int GetSearchLineBmp2(CDC* dc, CGraphInfo* phase, int source);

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
    friend class CDrawGraph;
    void SetGraphInfo(const CGraphInfo& s);
    // As SetGraphInfo, with the owner and region number the copy takes
    // (a container placing a region in one of its slots).
    void SetGraphInfo(const CGraphInfo& s, CDrawGraph* owner, int region);

    // The region's mode on one target, then the overlay.
    void DrawRegion(const CRect& rect, const CPoint& position, CDC* dc, int index);
    // Layout shared by the modes.
    CRect StdPlotArea(const CRect& rect, const CSize& labels, int rightMargin) const;
    static CRect SquarePlotArea(const CRect& rect);
    // The plot area becomes area (region coordinates), the overlay frame
    // following it.
    void TakePlotArea(const CRect& area);
    // Circle and 3-D regions: takes the square plot area, draws its frame and
    // gives the kept circle area its first value; true when the overlay is
    // being reset or refitted.
    bool BeginSquareGraph(CDC* dc, const CRect& area);
    void DrawOverlay(CDC* dc);
    // Pixel of an overlay point (overlay transform).
    std::optional<POINT> OverlayPixel(const POINT& p) const;

    // Standard, logarithmic and time modes.
    void DrawXYGraph(const CRect& rect, const CPoint& position, CDC* dc, bool logarithmic);
    void DrawStdGrid(CDC* dc, CAxisInfo& axis, double scale, bool vertical);
    void DrawLogGrid(CDC* dc, double scale);
    void DrawGridFrame(CDC* dc) const;
    void DrawPlot(CDC* dc, double xScale, double yScale, bool logarithmic);
    void DrawPlotTimeMode(CDC* dc, const CPoint& origin, double xScale, const CRect& plot,
                          int index);
    void DrawPolyline(CDC* dc, const POINT* points, int count, int lines, int figure,
                      const LOGPEN& pen, COLORREF figureColour, bool lastMarker) const;
    void DrawStdLabelArray(CDC* dc, const CAxisInfo& axis, double scale, bool yAxis);
    void DrawStdLabelArrayTimeMode(CDC* dc, const CAxisInfo& axis, double scale, bool yAxis);
    void DrawLogLabelArray(CDC* dc, double scale, const CSize& labels);
    void DrawLabel(CDC* dc, const CLabel& label, const POINT& at) const;
    void DrawLabelTimeMode(CDC* dc, const CLabel& label, const POINT& at, int colourFlag) const;
    void DrawTitle(CDC* dc, const CRect& rect, int top, bool timeMode) const;
    void DrawAxisLabel(CDC* dc, const CRect& rect);
    void DrawAxisLabelTimeMode(CDC* dc, const CRect& rect, int flag);
    static void DrawFig(CDC* dc, int type, const POINT& p, COLORREF colour);
    void DrawZeroPosMarker(CDC* dc, int x, int y, int plot) const;
    void DrawZeroPosMarkerCtrl(CDC* dc);
    CSize GetFontSize(CDC* dc, const CLabel& label) const;
    CSize GetMaxLabelSize(CDC* dc) const;
    // Pen colour of the host's selected wave, black without one.
    COLORREF SelectedWaveColour() const;

    // Circle mode.
    void DrawCirclePlot(CDC* dc, const CRect& rect);
    void DrawCircleMem(CDC* dc, const CRect& rect, int angle);
    void DrawConcentricCircles(CDC* dc);
    void DrawCircleLabel(CDC* dc, const CRect& rect);
    void DrawCircleAxisLabel(CDC* dc, const CRect& plot);
    void SetCircleMemory(const CRect& rect);
    tagDPOINT GetNextPos(const tagDPOINT& p, int angle) const;
    CPoint ErroExpansionCalc(const tagDPOINT& p, const CRect& rect) const;
    void CalcCircleRadiusCompensation(const tagDPOINT& p, const double& c, tagDPOINT& out) const;
    // Radial shift of plot i's points: 0 with compensation off.
    double CircleCompensation(int plot) const;
    double MeasuredRadius(int plot) const;
    void GetDeltaRadius(double* delta, double* reference, double* measured) const;
    void GetCircleError(double* quadrant, double* overall) const;

    // 3-D mode.
    void Draw3DGraph(const CRect& rect, const CPoint& position, CDC* dc);
    void DrawGrid3DX(CDC* dc);
    void DrawGrid3DY(CDC* dc);
    void DrawGrid3DZ(CDC* dc);
    void DrawGrid3D(CDC* dc, AxisStyle::Dim dim);
    void DrawAxis3D(CDC* dc, const tagLINEDT3& line);
    void DrawPlot3D(CDC* dc);
    // A data point relative to the box centre, in units of the axis spans,
    // turned by elevation and azimuth.
    tagDPOINT3 Kaiten3DGraph(const tagDPOINT3& p) const;
    // Pixel of a data point for a plot area.
    tagDPOINT Project3D(const tagDPOINT3& p, const CRect& plot) const;
    void GetProjectScale(const CRect& rect, tagDPOINT* scale, const tagDPOINT3& center) const;
    void ClipLine(CDC* dc, const tagLINEDT& line) const;

    // Search.
    // Points of the search plot, and the pixel of one of them in the stored
    // plot area (kNoPixel for a degenerate range); an index outside the plot
    // raises CInvalidArgException.
    long SearchPointCount() const;
    POINT SearchPixel(long index) const;
    // Pixel of a 2-D point on a logarithmic X axis in the stored plot area.
    POINT LogPixel(const tagDPOINT& p) const;
    // Applies the pending search step (or finds a visible point) and clears it.
    void MoveSearchPoint();
    void DrawSearchPoint(CDC* dc, const POINT& p) const;
    void DrawSearchPoint2(CDC* dc, const POINT& p, const CGraphInfo& phase) const;
    void FreeCircleMem();
    void CopyCircleMem(const tagCIRCLEMEM& m);
    // Offset and overlay factors for the plot area now in use.
    void CalcTLRange();
    static double GetArrayMax(const double* a, int n, int* index = nullptr);
    static double GetArrayMin(const double* a, int n, int* index = nullptr);
    static int CastDoubelToInt(double v);
};
