// host/model/document/doc_host.h
#pragma once
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"

class CGlobalInfo;
class CGraphInfo;
class CTextInfo;
class CDC;
class CStatusBar;

namespace document {

// The prompt items the function bar shows while a graph is being picked.
struct SMenuItemInfo {
    CString strText;
    int iItemId = 0;
    int iReserved = 0;
    int bEnabled = 1;
};

// What a save dialog answered.
struct SaveChoice {
    CString path;
    CString extension;  // without the point
    int filterIndex = 1;
    int memoMode = 0;  // 0 graph only, 1 graph and memo
};

// What the document asks of the plug-in host, the frame, the views and the
// dialogs. The shell implements it; the defaults answer as a host with no
// plug-in, no window and dialogs that are cancelled.
class AXIOTUNE_API DocHost {
public:
    DocHost() = default;
    DocHost(const DocHost&) = delete;
    DocHost& operator=(const DocHost&) = delete;
    virtual ~DocHost();

    // ---- the plug-in kept loaded (or the IO library in its place)
    virtual bool IsPluginLoaded();
    virtual int GetGraphInfoSize();
    virtual void GetGraphInfo(CGraphInfo& graph, int n);
    virtual void SetGraphInfo(CGraphInfo& graph, int n);
    // Graph n of the plug-in's graph container; null without one.
    virtual CGraphInfo* GetPluginGraphInfoPtr(int n);
    virtual void GetGlobalInfo(CGlobalInfo& info);
    virtual void SetGlobalInfo(CGlobalInfo& info);
    virtual void GetTextInfo(CTextInfo& text);
    virtual void SetTextInfo(const CTextInfo& text);
    virtual void RedrawGraph();
    virtual void StartPlugin(UINT id, CGlobalInfo& info);
    virtual void StartPluginByPath(const CString& path, CGlobalInfo& info);
    virtual void RunPluginOnce(UINT id);
    virtual void FreePlugin();
    virtual void SwapGraphData(int a, int b);
    virtual void RedrawText();
    virtual int GetCommandIdByName(const CString& name);
    // Loads the IO library into the plug-in slot; false when it cannot.
    virtual bool LoadIOLibrary();
    virtual void DeleteTextDataOfTextInfo();

    // ---- the frame and the views
    virtual void SetToolCursor(int cursor);
    virtual void ResetGraphBitmap();
    virtual void ResetLineBitmap();
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    virtual CStatusBar* GetStatusBar();
    virtual void SetStatusText(const CString& text);
    virtual void SetPromptItems(const CArray<SMenuItemInfo, const SMenuItemInfo&>& items);
    virtual void RestoreFunctionBar();
    virtual void DrawRegionFrame(int region, COLORREF colour);
    virtual void FocusMainFrame();
    virtual void SetRestartTimer();
    virtual void KillRestartTimer();
    virtual void UpdateAllViews();
    // Memo view: of its first maxLines lines (each at most 255 bytes) the
    // user's, that is all but the program's own lines the user left as they
    // were.
    virtual void GetMemoLines(int maxLines, CStringArray& lines);
    virtual bool IsMemoEmpty();
    // Appends lines; the first programLines of them are the program's own (the
    // separator and banner an open puts before a file's memo).
    virtual void AppendMemoLines(const CStringArray& lines, int programLines);
    // The search lines are drawn on the line bitmap of the graph view: Begin
    // resets it (after copying the graph bitmap to the window when asked)
    // and gives a device on it, null without view; Combine lays it over the
    // window (SRCAND); End releases the device.
    virtual CDC* BeginSearchLines(bool copyGraphFirst);
    virtual void CombineSearchLines();
    virtual void EndSearchLines();
    virtual bool HasTextView();
    // Draws the text view anew from the text-view data; the other views stay.
    virtual void InvalidateTextView();
    virtual CString GetMemoText();
    virtual void SetClipboardText(const CString& text);
    virtual void ShowTimeScrollBar(bool show);
    // The current directory goes back to the program folder.
    virtual void RestoreCurrentDirectory();

    // ---- dialogs: false when cancelled
    virtual bool AskOpenPath(CString& path);
    virtual bool AskSavePath(int mode, const CString& filter, const CString& initial,
                             SaveChoice& choice);
    virtual bool AskReadPlot(CString& path, int& mode);
    // The plot selection dialog: the chosen plot, -1 for none, -2 cancelled.
    virtual int SelectPlot(const CGraphInfo& graph, int initial);
    virtual bool AskGraphLayout(int& rows, int& columns);
    // The axis range dialog on a copy of the graph.
    virtual bool RunAxisRangeDialog(CGraphInfo& graph);
    virtual void ShowAxisSettingDialog(int page);
    virtual void ShowDrawSettingDialog(int page);
    // The droop-return dialog with its flag, width and default width.
    virtual bool AskDroopReturn(int& flag, double& width, double defaultWidth);

    // ---- host settings
    virtual int GetFftFrqEditable();
    virtual int GetMemoSaveMaxLine();
    // The 26 plug-in names of the shortcut list, or fewer when it is not set.
    virtual void GetShortcutNames(CStringArray& names);
};

}  // namespace document
