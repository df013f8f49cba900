// host/model/host_hooks.cpp
#include "host/model/host_hooks.h"

namespace model {

namespace {

// Holds the one pointer through which the data model reaches its host, and the neutral answers
// given when no host is registered. A host passes its object to set_host_hooks, and host_hooks
// then returns that object; otherwise it returns a shared default one, so callers get a reference
// and need no null test for the hooks themselves.
HostHooks* g_hooks = nullptr;

}  // namespace

HostHooks::~HostHooks() = default;

bool HostHooks::HasDocument() { return false; }
int HostHooks::GetDocGraphCount() { return 0; }
CGraphInfo* HostHooks::GetDocGraph(int /*n*/) { return nullptr; }
void HostHooks::GrowDocGraphs(int /*count*/) {}
DWORD HostHooks::GetToolMode() { return 0; }
void HostHooks::SetToolMode(DWORD /*bit*/) {}
void HostHooks::ClearToolMode(DWORD /*mask*/) {}
bool HostHooks::IsPrinting() { return false; }
void HostHooks::ClearDocCurrentGraphCursorFlag() {}
void HostHooks::ApplyWaveScales(const CArray<int>& /*changed*/, int /*restack*/) {}
void HostHooks::SyncGraphsWithPlugin(bool /*rebuild*/) {}
void HostHooks::UpdateTextViewData(int /*refresh*/, int /*cursorMode*/, int /*page*/, int /*clear*/) {}
void HostHooks::SetDefaultWaveScales(int /*redraw*/) {}
void HostHooks::RefreshViews() {}
void HostHooks::ShowTimeScrollBarIfNeeded() {}

// Callers have to test for this null; CQVGraphSettingInfo::ApplyData and the XY setting dialog
// return early on it.
CGraphInfo* HostHooks::GetPluginGraph(int /*n*/) { return nullptr; }
// With false, CQVDrawSettingMng::ApplyDrawSetting stores the settings without applying them.
bool HostHooks::PluginHasPlotData() { return false; }
void HostHooks::PluginSetGraphInfo(CGraphInfo& /*graph*/, int /*n*/) {}
void HostHooks::PluginSetTextFromDocument() {}
void HostHooks::PluginRedrawGraphs() {}
void HostHooks::PluginRedrawText() {}
void HostHooks::PluginClearCursorFlag() {}

bool HostHooks::GraphViewPrintFlag() { return false; }
CBitmap* HostHooks::GetGraphBitmap() { return nullptr; }
CBitmap* HostHooks::GetLineBitmap() { return nullptr; }
CDC* HostHooks::GetGraphWindowDC() { return nullptr; }
void HostHooks::ReleaseGraphWindowDC(CDC* /*dc*/) {}
void HostHooks::RedrawGraphView() {}
void HostHooks::HideTimeScrollBar() {}
bool HostHooks::HasMemoView() { return false; }
void HostHooks::ClearMemoView() {}

bool HostHooks::GetSelectedWave(CTextViewData* /*data*/, int& /*slot*/) { return false; }
void HostHooks::SelectWave(CTextViewData* /*data*/, int /*slot*/, int /*page*/) {}
void HostHooks::ClearTextViewData(CTextViewData* /*data*/) {}
void HostHooks::ResetCursorValues(CTextViewData* /*data*/) {}

void HostHooks::ShowTimeGraphSettingDlg(int /*graph*/) {}
// False counts as a cancelled dialog, so the caller drops its edited copy.
bool HostHooks::RunXYGraphSettingDlg(CGraphInfo& /*graph*/) { return false; }

// The object must outlive its registration; pass null before destroying it.
void set_host_hooks(HostHooks* hooks) { g_hooks = hooks; }

// The pointer is looked up on each call, so a reference kept across set_host_hooks still names the
// former object.
HostHooks& host_hooks() {
    static HostHooks defaults;
    return g_hooks != nullptr ? *g_hooks : defaults;
}

}  // namespace model
