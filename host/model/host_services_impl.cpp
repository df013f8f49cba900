// host/model/host_services_impl.cpp
#include "host/model/host_services_impl.h"

#include "host/model/common_data.h"

namespace model {

namespace {

// Lets the graph library query and update the host's common data through a service interface.
// register_host_services installs one adapter object, and the calls the graph library makes on it
// go on to the CKVTCommonData singleton. Axis queries fetch a setting and translate it into the
// graph library's own structure, and the pixel cache calls pass through to the pixel data manager
// that the common data holds.
CKVTCommonData& data() { return CKVTCommonData::GetInstatnce(); }

// Serves the X and the Y setting alike and hands over just these four fields; anything more the
// graph should know about an axis has to be added here.
void to_display(const CQVAxisSetInfo& axis, graph::AxisDisplaySetting& out) {
    out.maximum = axis.m_dMaxVal;
    out.minimum = axis.m_dMinVal;
    out.exponent = axis.m_iExpFlag;
    out.name = axis.m_strName;
}

}  // namespace

bool CommonDataHostServices::IsXYMode() { return data().IsXYMode(); }
bool CommonDataHostServices::IsTimeMode() { return data().IsTimeMode(); }
double CommonDataHostServices::GetDrawScale() { return data().GetDrawScale(); }
CString CommonDataHostServices::GetLabelFont() { return data().GetLabelFont(); }
bool CommonDataHostServices::GetActivePageSelectedWaveNo(int& wave) { return data().GetActivePageSelectedWaveNo(wave); }
int CommonDataHostServices::GetActiveGraphViewPages() { return data().GetActiveGraphViewPages(); }
void CommonDataHostServices::GetPlotIndexFromActivePages(int& first, int& last) {
    data().GetPlotIndexFromActivePages(first, last);
}
void CommonDataHostServices::GetPlotIndexFromActivePages(int page, int& first, int& last) {
    // This overload is static and works from the page it is given, so it needs no common data
    // object, unlike the one without a page.
    CKVTCommonData::GetPlotIndexFromActivePages(page, first, last);
}
int CommonDataHostServices::ConvertTextViewIndexToPlotIndex(int row) {
    return data().ConvertTextViewIndexToPlotIndex(row);
}
void CommonDataHostServices::ChangeSelectedWave(int slot, int page) { data().ChangeSelectedWave(slot, page); }
bool CommonDataHostServices::IsCtrlInOutType(int slot) { return data().IsCtrlInOutType(slot); }
CString CommonDataHostServices::GetUnitStr(int slot) { return data().GetUnitStr(slot); }
CString CommonDataHostServices::GetGraphTitleStr() { return data().GetGraphTitleStr(); }

bool CommonDataHostServices::GetAxisYSetInfo(int slot, graph::AxisDisplaySetting& out) {
    CQVAxisYSetInfo axis;
    // On false, out stays as the caller passed it.
    if (!data().GetAxisYSetInfo(slot, axis)) {
        return false;
    }
    to_display(axis, out);
    return true;
}

bool CommonDataHostServices::GetAxisXSetInfo(graph::AxisDisplaySetting& out) {
    CQVAxisXSetInfo axis;
    // The X setting belongs to no slot and this call reports no failure, so the result is true
    // every time.
    data().GetAxisXSetInfo(axis);
    to_display(axis, out);
    return true;
}

bool CommonDataHostServices::Is2PCursor() { return data().Is2PCursor(); }
void CommonDataHostServices::Redraw2PCursor(CDC* dc) { data().Redraw2PCursor(dc); }

void CommonDataHostServices::PixelCacheInitialize(int region, int plot) {
    data().GetPixelDataMngRef().Initialize(region, plot);
}
void CommonDataHostServices::PixelCacheSetDrawRectInfo(int region, double xScale, double yScale,
                                                       const POINT& origin) {
    data().GetPixelDataMngRef().SetDrawRectInfo(region, xScale, yScale, origin);
}
void CommonDataHostServices::PixelCacheAdd(int region, int plot, const POINT& pixel, long sampleIndex) {
    // The graph library passes sample indexes as long and the cache takes int, so an index has to
    // fit into an int.
    data().GetPixelDataMngRef().Add(region, plot, pixel, static_cast<int>(sampleIndex));
}
void CommonDataHostServices::PixelCacheFinalize(int region, int plot, long lastSampleIndex) {
    data().GetPixelDataMngRef().Finalize(region, plot, static_cast<int>(lastSampleIndex));
}

void register_host_services() {
    // Static because the graph library is given only the address, which must stay valid after this
    // function returns. Calling it again registers the same object.
    static CommonDataHostServices services;
    graph::set_host_services(&services);
}

}  // namespace model
