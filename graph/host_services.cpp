// graph/host_services.cpp
#include "graph/host_services.h"

namespace graph {

namespace {

constexpr int kPlotsPerPage = 8;

HostServices* g_registered = nullptr;

}  // namespace

// Services that end (those of a host library being unloaded) are never left
// registered for the drawing code to call.
HostServices::~HostServices() {
    if (g_registered == this) g_registered = nullptr;
}

bool HostServices::IsXYMode() { return true; }
bool HostServices::IsTimeMode() { return false; }
double HostServices::GetDrawScale() { return 1.0; }
CString HostServices::GetLabelFont() { return "Arial"; }

bool HostServices::GetActivePageSelectedWaveNo(int& /*wave*/) { return false; }
int HostServices::GetActiveGraphViewPages() { return 1; }

void HostServices::GetPlotIndexFromActivePages(int& first, int& last) {
    GetPlotIndexFromActivePages(GetActiveGraphViewPages(), first, last);
}

void HostServices::GetPlotIndexFromActivePages(int page, int& first, int& last) {
    first = page * kPlotsPerPage - kPlotsPerPage;
    last = page * kPlotsPerPage - 1;
}

int HostServices::ConvertTextViewIndexToPlotIndex(int row) {
    return row + GetActiveGraphViewPages() * kPlotsPerPage - kPlotsPerPage;
}

void HostServices::ChangeSelectedWave(int /*slot*/, int /*page*/) {}
bool HostServices::IsCtrlInOutType(int /*slot*/) { return false; }
CString HostServices::GetUnitStr(int /*slot*/) { return {}; }
CString HostServices::GetGraphTitleStr() { return {}; }

bool HostServices::GetAxisYSetInfo(int /*slot*/, AxisDisplaySetting& /*out*/) { return false; }
bool HostServices::GetAxisXSetInfo(AxisDisplaySetting& /*out*/) { return false; }

bool HostServices::Is2PCursor() { return false; }
void HostServices::Redraw2PCursor(CDC* /*dc*/) {}

void HostServices::PixelCacheInitialize(int /*region*/, int /*plot*/) {}
void HostServices::PixelCacheSetDrawRectInfo(int /*region*/, double /*xScale*/,
                                             double /*yScale*/, const POINT& /*origin*/) {}
void HostServices::PixelCacheAdd(int /*region*/, int /*plot*/, const POINT& /*pixel*/,
                                 long /*sampleIndex*/) {}
void HostServices::PixelCacheFinalize(int /*region*/, int /*plot*/, long /*lastSampleIndex*/) {}

CRect HostServices::GetClientRect(const CWnd* /*window*/) { return {}; }
CDC* HostServices::GetDC(CWnd* /*window*/) { return nullptr; }
void HostServices::ReleaseDC(CWnd* /*window*/, CDC* /*dc*/) {}
void HostServices::InvalidateWindow(CWnd* /*window*/) {}
void HostServices::DispatchPaintMessages() {}

void set_host_services(HostServices* services) { g_registered = services; }

HostServices& host_services() {
    static HostServices defaults;
    return g_registered != nullptr ? *g_registered : defaults;
}

}  // namespace graph
