// host/model/document/doc_host.cpp
#include "host/model/document/doc_host.h"

namespace document {

// Supplies a neutral answer for each host operation: actions do nothing, questions mostly get
// false, zero or null, and output arguments stay as the caller passed them. Together the answers
// describe a host with no plug-in, view or dialog. The related ones agree with each other, so
// change them as a group.
DocHost::~DocHost() = default;
bool DocHost::IsPluginLoaded() { return false; }
// Zero graphs fits the two calls below, which transfer nothing, and the null plug-in graph
// pointer.
int DocHost::GetGraphInfoSize() { return 0; }
void DocHost::GetGraphInfo(CGraphInfo&, int) {}
void DocHost::SetGraphInfo(CGraphInfo&, int) {}
CGraphInfo* DocHost::GetPluginGraphInfoPtr(int) { return nullptr; }
// The argument is not filled, so the caller should pass an object that already holds usable
// values.
void DocHost::GetGlobalInfo(CGlobalInfo&) {}
void DocHost::SetGlobalInfo(CGlobalInfo&) {}
void DocHost::GetTextInfo(CTextInfo&) {}
void DocHost::SetTextInfo(const CTextInfo&) {}
void DocHost::RedrawGraph() {}
void DocHost::StartPlugin(UINT, CGlobalInfo&) {}
void DocHost::StartPluginByPath(const CString&, CGlobalInfo&) {}
void DocHost::RunPluginOnce(UINT) {}
void DocHost::FreePlugin() {}
void DocHost::SwapGraphData(int, int) {}
void DocHost::RedrawText() {}
int DocHost::GetCommandIdByName(const CString&) { return -1; }
bool DocHost::LoadIOLibrary() { return false; }
void DocHost::DeleteTextDataOfTextInfo() {}
void DocHost::SetToolCursor(int) {}
void DocHost::ResetGraphBitmap() {}
void DocHost::ResetLineBitmap() {}
void DocHost::BeginWaitCursor() {}
void DocHost::EndWaitCursor() {}
CStatusBar* DocHost::GetStatusBar() { return nullptr; }
void DocHost::SetStatusText(const CString&) {}
void DocHost::SetPromptItems(const CArray<SMenuItemInfo, const SMenuItemInfo&>&) {}
void DocHost::RestoreFunctionBar() {}
void DocHost::DrawRegionFrame(int, COLORREF) {}
void DocHost::FocusMainFrame() {}
void DocHost::SetRestartTimer() {}
void DocHost::KillRestartTimer() {}
void DocHost::UpdateAllViews() {}
void DocHost::GetMemoLines(int, CStringArray&) {}
// Must be true to agree with GetMemoLines, which adds no lines, and GetMemoText, which returns an
// empty string.
bool DocHost::IsMemoEmpty() { return true; }
void DocHost::AppendMemoLines(const CStringArray&, int) {}
// Null means there is nothing to draw on, so the result needs a test before use.
CDC* DocHost::BeginSearchLines(bool) { return nullptr; }
void DocHost::CombineSearchLines() {}
void DocHost::EndSearchLines() {}
bool DocHost::HasTextView() { return false; }
void DocHost::InvalidateTextView() {}
CString DocHost::GetMemoText() { return CString(); }
void DocHost::SetClipboardText(const CString&) {}
void DocHost::ShowTimeScrollBar(bool) {}
void DocHost::RestoreCurrentDirectory() {}
// False tells the caller that no path was filled in; the same holds for the other Ask functions,
// whose arguments are valid only after true.
bool DocHost::AskOpenPath(CString&) { return false; }
bool DocHost::AskSavePath(int, const CString&, const CString&, SaveChoice&) { return false; }
bool DocHost::AskReadPlot(CString&, int&) { return false; }
int DocHost::SelectPlot(const CGraphInfo&, int) { return -2; }
bool DocHost::AskGraphLayout(int&, int&) { return false; }
bool DocHost::RunAxisRangeDialog(CGraphInfo&) { return false; }
void DocHost::ShowAxisSettingDialog(int) {}
void DocHost::ShowDrawSettingDialog(int) {}
bool DocHost::AskDroopReturn(int&, double&, double) { return false; }
int DocHost::GetFftFrqEditable() { return 0; }
// The only positive number returned here: a loop bounded by it does run, unlike one bounded by
// GetGraphInfoSize.
int DocHost::GetMemoSaveMaxLine() { return 100; }
void DocHost::GetShortcutNames(CStringArray&) {}

}  // namespace document
