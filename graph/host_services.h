// graph/host_services.h
#pragma once
#include "graph/export.h"
#include "platform/string.h"
#include "platform/types.h"

class CDC;
class CWnd;

namespace graph {

// What Graph needs of a time-graph axis setting: the displayed range, whether
// labels carry an exponent, and the axis name.
struct AxisDisplaySetting {
    double maximum = 0.0;
    double minimum = 0.0;
    int exponent = 0;
    CString name;
};

// The queries Graph makes of the program that hosts it: the common data's
// graph mode, fonts, print scale, time-graph pages and waves, the time-axis
// and Y-axis settings, the two-point cursor and the pixel-point cache, and the
// size of the host's windows. Graph sits below the host, so the host
// implements this interface and registers it at start-up. Every query has a
// default that lets Graph work on its own (XY mode, scale 1, one page of
// eight plots, no settings, no cursor, no cache).
class GRAPH_API HostServices {
public:
    HostServices() = default;
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;
    virtual ~HostServices();

    // Graph mode and drawing scale.
    virtual bool IsXYMode();
    virtual bool IsTimeMode();
    virtual double GetDrawScale();
    // Face name of label fonts.
    virtual CString GetLabelFont();

    // Time-graph pages and waves (plot slots).
    virtual bool GetActivePageSelectedWaveNo(int& wave);
    virtual int GetActiveGraphViewPages();
    virtual void GetPlotIndexFromActivePages(int& first, int& last);
    virtual void GetPlotIndexFromActivePages(int page, int& first, int& last);
    virtual int ConvertTextViewIndexToPlotIndex(int row);
    virtual void ChangeSelectedWave(int slot, int page);
    virtual bool IsCtrlInOutType(int slot);
    virtual CString GetUnitStr(int slot);
    virtual CString GetGraphTitleStr();

    // Axis settings of the time graph; false when there is none.
    virtual bool GetAxisYSetInfo(int slot, AxisDisplaySetting& out);
    virtual bool GetAxisXSetInfo(AxisDisplaySetting& out);

    // Two-point cursor.
    virtual bool Is2PCursor();
    virtual void Redraw2PCursor(CDC* dc);

    // Pixel-point cache of the time graph.
    virtual void PixelCacheInitialize(int region, int plot);
    virtual void PixelCacheSetDrawRectInfo(int region, double xScale, double yScale,
                                           const POINT& origin);
    virtual void PixelCacheAdd(int region, int plot, const POINT& pixel, long sampleIndex);
    virtual void PixelCacheFinalize(int region, int plot, long lastSampleIndex);

    // Client area of one of the host's windows; empty when unknown.
    virtual CRect GetClientRect(const CWnd* window);
    // A device context on the window's client area, handed back with
    // ReleaseDC; null when the window cannot give one.
    virtual CDC* GetDC(CWnd* window);
    virtual void ReleaseDC(CWnd* window, CDC* dc);
    // Marks the whole window for repainting without erasing it first.
    virtual void InvalidateWindow(CWnd* window);
    // Delivers the paint requests waiting on the calling thread, so that the
    // views show a new drawing before the caller goes on.
    virtual void DispatchPaintMessages();
};

// Registers the host's implementation (not owned); null restores the defaults.
GRAPH_API void set_host_services(HostServices* services);
// The registered implementation, or the defaults.
GRAPH_API HostServices& host_services();

}  // namespace graph
