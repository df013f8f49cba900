// host/shell/plugin.h
#pragma once
#include <functional>
#include <vector>

#include "host/model/export.h"
#include "platform/dynamic_library.h"
#include "platform/string.h"
#include "platform/types.h"

class CDrawGraph;
class CGlobalInfo;
class CGraphInfo;
class CTextInfo;

namespace shell {
class Menu;
}

// Command ids of the Tools menu: "なし" and the first plug-in's.
constexpr UINT kIdToolsNone = 32771;
constexpr UINT kIdFirstPlugin = 32772;
// Ids of the placeholder and "None" items of Tools sub-folders.
constexpr UINT kIdFolderBase = 32000;

// Finds the plug-ins under "pin/" of the program folder, lists them in the
// Tools menu, keeps the one started loaded while the document works with its
// graphs, and calls its entry points. Every entry point is looked up by name
// at each call; a missing module or entry point skips the call.
class AXIOTUNE_API CPlugin {
public:
    // How the plug-in host reaches the main window's title and what redrawing
    // a plug-in's graphs involves beyond the plug-in itself.
    struct Frame {
        std::function<CString()> get_title;
        std::function<void(const CString&)> set_title;
    };

    CPlugin();
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;
    virtual ~CPlugin();

    void SetFrame(Frame frame) { m_Frame = std::move(frame); }
    // The folder scanned and walked; the program folder's "pin/" by default.
    void SetPluginFolder(const CString& folder) { m_strFolder = folder; }
    CString GetPluginFolder() const;

    int ScanPlugins();
    void ScanFolder(const CString& folder);
    static BOOL IsPluginFile(const CString& fileName);
    void AddPluginName(int n, const CString& fileName);
    static CString GetPluginName(HMODULE module);
    // The user level plug-in n gave when the scan loaded it (0 when it did not
    // load or has no level), so that building the menu loads nothing.
    int GetPluginUserLevel(int n) const;
    CString GetPluginDisplayName(int n) const;
    int GetCommandIdByName(const CString& name) const;
    int GetPluginCount() const { return m_nCount; }
    CString GetPluginPath(int n) const;
    UINT GetPluginCommandId(int n) const;

    // Builds the Tools popup from the plug-in folder: one item per plug-in
    // whose level lies in 1 .. userLevel, sub-folders as popups.
    void BuildToolsMenu(shell::Menu& tools, int userLevel) const;

    void StartPlugin(UINT commandId, CGlobalInfo* info);
    void StartPluginByPath(const CString& path, CGlobalInfo* info);
    void RunPluginOnce(UINT commandId);
    CString SwapMainWindowTitle(const CString& text);
    void FreePlugin();
    BOOL IsPluginLoaded() const { return m_hModule != nullptr ? TRUE : FALSE; }
    HMODULE GetModule() const { return m_hModule; }
    // Places a module into the slot (the data-file reader when no plug-in is
    // loaded); the slot must be empty. The host frees it like a plug-in.
    void SetModule(HMODULE module);

    void CallStartIF();
    void GetGlobalInfo(CGlobalInfo* info);
    void SetGlobalInfo(CGlobalInfo* info);
    void GetGraphInfo(CGraphInfo* graph, int index);
    void SetGraphInfo(CGraphInfo* graph, int index);
    void GetTextInfo(CTextInfo* text);
    void SetTextInfo(CTextInfo* text);
    // Clears the graph bitmap, has the plug-in draw, then lets the document
    // redraw its search lines and update or hide the time scroll bar.
    int RedrawGraph();
    void RedrawText();
    void ClearTextData();
    void SwapGraphData(int a, int b);
    int GetGraphInfoSize();
    CDrawGraph* GetDrawGraphPtr();

private:
    FARPROC Entry(const char* name) const;
    void StartLoaded(HMODULE module, const CString& title, CGlobalInfo* info);
    int WalkFolder(const CString& folder, shell::Menu& menu, int& plugin, int& folderCounter,
                   int userLevel) const;

    int m_nCount = 0;
    std::vector<CString> m_Paths;
    std::vector<CString> m_Names;
    std::vector<int> m_Levels;  // the user level each plug-in gave at the scan; 0 when it did not load
    std::vector<UINT> m_CommandIds;
    HMODULE m_hModule = nullptr;
    CString m_strFolder;
    Frame m_Frame;
    CString m_strTitle;  // the title while no frame is attached
};

namespace shell {
// Loads a plug-in or library by its path; a failure is written to the
// diagnostic output with the loader's reason. Null when it does not load.
AXIOTUNE_API HMODULE load_module(const CString& path);
}  // namespace shell
