// graph/tests/draw_support.h
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/host_services.h"
#include "platform/gdi.h"

namespace graph::testing {

// A host whose graph window has a fixed client area and a recording DC, and
// whose time-graph settings a test sets.
class DrawHost : public HostServices {
public:
    CRect client{0, 0, 800, 300};
    CRecordingDC window{800, 300};
    int released = 0;
    int invalidated = 0;
    int paints = 0;
    // Drives both IsXYMode and IsTimeMode, so exactly one of them is true at a time.
    bool xyMode = true;
    // The answer of both axis queries. With false they still fill in the setting but report that
    // there is none.
    bool timeSettings = false;
    // The upper end comes first: x runs from 0 to 10 s and y from -1 to 1 V.
    AxisDisplaySetting x{10.0, 0.0, 0, "s"};
    AxisDisplaySetting y{1.0, -1.0, 0, "V"};
    // A negative number means that no wave is selected, and the query then returns false.
    int selectedWave = -1;
    int changedWave = -1;
    struct CacheEntry {
        int plot;
        POINT pixel;
        long index;
    };
    std::vector<CacheEntry> cache;
    // Starts below -1, so even a finalize call with last = -1 leaves a trace.
    long finalized = -2;

    CRect GetClientRect(const CWnd*) override { return client; }
    bool windowDC = true;  // false: the window gives no DC (memory DCs come from the factory)
    // Hands out the same recording DC each time and ReleaseDC merely counts, so a test can read
    // the calls after the drawing code has let go of the DC.
    CDC* GetDC(CWnd*) override { return windowDC ? &window : nullptr; }
    void ReleaseDC(CWnd*, CDC*) override { ++released; }
    void InvalidateWindow(CWnd*) override { ++invalidated; }
    void DispatchPaintMessages() override { ++paints; }
    double drawScale = 1.0;
    double GetDrawScale() override { return drawScale; }
    bool IsXYMode() override { return xyMode; }
    bool IsTimeMode() override { return !xyMode; }
    bool GetAxisXSetInfo(AxisDisplaySetting& out) override {
        out = x;
        return timeSettings;
    }
    bool GetAxisYSetInfo(int, AxisDisplaySetting& out) override {
        out = y;
        return timeSettings;
    }
    bool GetActivePageSelectedWaveNo(int& wave) override {
        wave = selectedWave;
        return selectedWave >= 0;
    }
    void ChangeSelectedWave(int slot, int) override { changedWave = slot; }
    CString GetUnitStr(int) override { return "V"; }
    void PixelCacheAdd(int, int plot, const POINT& pixel, long index) override {
        // Keeps the order of the calls, which tests compare by position; the first argument is
        // dropped.
        cache.push_back({plot, pixel, index});
    }
    void PixelCacheFinalize(int, int, long last) override { finalized = last; }
};

// Points the shared view state at a graph window of the host, with a
// pattern of rows x columns, drawing on the image DC given; undone at the end.
class ViewState {
public:
    // Stores plain pointers: host and image must outlive this object. A null image leaves room for
    // a print DC or bitmap that the test sets itself.
    ViewState(HostServices& host, int rows, int columns, CDC* image) {
        set_host_services(&host);
        CGlobalInfo& info = global_info();
        // Just a non-null address to stand for a window. DrawHost ignores the window pointers it
        // is given, so nothing reads through it.
        info.m_pGraphWnd = reinterpret_cast<CWnd*>(&m_window);
        info.m_iGraphDrawState = 1;
        info.m_pImageDC = image;
        info.SetViewPattern(rows, columns);
    }
    // A copy's destructor would clear the shared state while the first object still needs it.
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;
    // Resets to null and zero, not to the former values: after an inner ViewState ends, an outer
    // one no longer has its settings in force. Text window, print DC and bitmap are cleared too,
    // although the constructor does not set them, because tests do.
    ~ViewState() {
        CGlobalInfo& info = global_info();
        info.m_pGraphWnd = nullptr;
        info.m_pTextWnd = nullptr;
        info.m_iGraphDrawState = 0;
        info.m_iTextDrawState = 0;
        info.m_pImageDC = nullptr;
        info.m_pPrintDC = nullptr;
        info.m_pGraphBmp = nullptr;
        info.SetViewPattern(0, 0);
        set_host_services(nullptr);
    }

private:
    char m_window = 0;
};

// Compares whole strings, so the expected call must match with its arguments and closing bracket.
inline bool has_call(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

inline int count_calls(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        // rfind from position 0 can match at the start alone, which makes it a prefix test that
        // does not scan the rest.
        return c.rfind(prefix, 0) == 0;
    }));
}

// A plot with the points given as x, y pairs.
inline CPlot make_plot(std::vector<double> xy) {
    CPlot plot;
    std::vector<double> x, y;
    // A value left without a partner is ignored: {1, 5, 20} gives the single point (1, 5).
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        x.push_back(xy[i]);
        y.push_back(xy[i + 1]);
    }
    plot.SetDPointArray(x.data(), y.data(), static_cast<int>(x.size()));
    return plot;
}

inline void set_range(CAxisInfo& axis, double lo, double hi) {
    axis.SetMinValue(lo);
    axis.SetMaxValue(hi);
}

inline void add_plot(CGraphInfo& g, const CPlot& plot) {
    // AddPlot takes graph data, so the plot is wrapped in a set of one. The slot must be made
    // before GetAt(0) can fill it.
    CGraphData one;
    one.MakePlotData(1);
    one.GetAt(0).SetPlot(plot);
    g.m_GraphData.AddPlot(one);
}

}  // namespace graph::testing
