// host/model/host_services_impl.h
#pragma once
#include "graph/host_services.h"
#include "host/model/export.h"

namespace model {

// Graph's queries answered from the common data, the draw settings and the
// pixel-point cache.
class AXIOTUNE_API CommonDataHostServices : public graph::HostServices {
public:
    // Takes no slot or page, so the answer holds for the whole view.
    bool IsXYMode() override;
    bool IsTimeMode() override;
    double GetDrawScale() override;
    CString GetLabelFont() override;
    bool GetActivePageSelectedWaveNo(int& wave) override;
    int GetActiveGraphViewPages() override;
    void GetPlotIndexFromActivePages(int& first, int& last) override;
    // Same query for one given page; first and last are both outputs.
    void GetPlotIndexFromActivePages(int page, int& first, int& last) override;
    int ConvertTextViewIndexToPlotIndex(int row) override;
    void ChangeSelectedWave(int slot, int page) override;
    bool IsCtrlInOutType(int slot) override;
    CString GetUnitStr(int slot) override;
    CString GetGraphTitleStr() override;
    bool GetAxisYSetInfo(int slot, graph::AxisDisplaySetting& out) override;
    bool GetAxisXSetInfo(graph::AxisDisplaySetting& out) override;
    bool Is2PCursor() override;
    void Redraw2PCursor(CDC* dc) override;
    // Comes before the other cache calls for a plot: the cache's Initialize creates missing slots
    // and empties the plot, so entries of an earlier drawing do not stay.
    void PixelCacheInitialize(int region, int plot) override;
    // The cache ignores this for a region it has no graph slot for.
    void PixelCacheSetDrawRectInfo(int region, double xScale, double yScale, const POINT& origin) override;
    // Pixels have to come from left to right, as the cache searches its entries by x. The cache
    // stores the sample index as an int, so it must fit one.
    void PixelCacheAdd(int region, int plot, const POINT& pixel, long sampleIndex) override;
    // Belongs after the last PixelCacheAdd, because the cache's Finalize gives lastSampleIndex to
    // whichever entry is last by then.
    void PixelCacheFinalize(int region, int plot, long lastSampleIndex) override;
};

// Registers the common data with Graph; the host's start-up calls it once.
AXIOTUNE_API void register_host_services();

}  // namespace model
