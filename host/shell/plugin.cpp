// host/shell/plugin.cpp
#include "host/shell/plugin.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "graph/draw_graph.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/host_services.h"
#include "graph/text_info.h"
#include "commfunc/file_ctrl.h"
#include "host/model/host_hooks.h"
#include "host/shell/document_link.h"
#include "host/shell/menu.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/line_log.h"
#include "platform/paths.h"
#include "plugin_framework/entry_points.h"

namespace {

namespace pin = plugin_entry;

constexpr int kNameBuffer = pin::kNameBufferSize;
constexpr int kCommandRangeEnd = 33771;

// A '/' between folder and name unless the folder already ends in one.
CString join(const CString& folder, const std::string& name) {
    CString path = folder;
    // An empty folder gets no '/', which would turn a relative name into one at the root.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '/' && path[path.GetLength() - 1] != '\\') path += '/';
    path += platform::fs::to_system_path(name).c_str();
    return path;
}

// The trace log in the per-user log folder, the file the NC interface
// library traces into: a user started from a desktop sees no stderr, so what
// the host skips at start is written there too, in the same line format.
constexpr int kTraceLineLimit = 15000;

// The text must bring its own line end, as only the head is added here. A failure to make the
// folder is ignored, so tracing does not stop the scan.
void write_trace_line(const std::string& text) {
    const auto folder = platform::fs::user_data_dir() / "log";
    std::error_code ignored;
    platform::fs::make_directories(folder, ignored);
    platform::log::LineLog log(folder / "KvtifLog.txt", kTraceLineLimit);
    log.write([&](int number, const std::tm& t) {
        char head[64];
        // tm_year counts from 1900 and tm_mon from 0, hence the two corrections; line number 7 is
        // written as 00007.
        std::snprintf(head, sizeof head, "%05d %d/%02d/%02d %02d:%02d:%02d\t", number, t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        return std::string(head) + text;
    });
}

std::vector<platform::fs::DirEntry> entries_of(const CString& folder, bool& readable) {
    std::error_code error;
    auto entries = platform::fs::list_directory(platform::fs::from_system_path(folder.view()), error);
    readable = !error;
    return entries;
}

}  // namespace

namespace shell {

HMODULE load_module(const CString& path) {
    HMODULE module = LoadLibrary(path);
    if (module == nullptr) {
        std::fprintf(stderr, "axiotune: cannot load %s: %s\n", path.GetString(),
                     platform::dl::last_error().c_str());
    }
    return module;
}

}  // namespace shell

CPlugin::CPlugin() = default;

CPlugin::~CPlugin() { FreePlugin(); }

CString CPlugin::GetPluginFolder() const {
    if (!m_strFolder.IsEmpty()) return m_strFolder;
    return CommFunc::CFileCtrl::GetModuleDirPath() + "pin/";
}

// Fills four parallel lists: index n means the same plug-in in m_Paths, m_Names, m_Levels and
// m_CommandIds. They are cleared together so that a second scan starts again at index 0.
int CPlugin::ScanPlugins() {
    m_nCount = 0;
    m_Paths.clear();
    m_Names.clear();
    m_Levels.clear();
    m_CommandIds.clear();
    ScanFolder(GetPluginFolder());
    return m_nCount;
}

void CPlugin::ScanFolder(const CString& folder) {
    bool readable = false;
    for (const auto& entry : entries_of(folder, readable)) {
        if (entry.type == platform::fs::EntryType::directory) {
            // Subfolders are scanned where they turn up in the listing, not after the files.
            // WalkFolder goes through the tree in the same order and depends on it to find its
            // index.
            ScanFolder(join(folder, entry.name));
            continue;
        }
        if (entry.type != platform::fs::EntryType::file) continue;
        const CString fileName(platform::fs::to_system_path(entry.name).c_str());
        const CString path = join(folder, entry.name);
        if (path.IsEmpty() || !IsPluginFile(fileName)) continue;
        // The path goes in before AddPluginName, which reads it back by index.
        m_Paths.push_back(path);
        AddPluginName(m_nCount, fileName);
        ++m_nCount;
        // The count has already been raised, so the first plug-in gets kIdToolsNone + 1 and
        // kIdToolsNone itself stays free for the menu's empty entry.
        m_CommandIds.push_back(kIdToolsNone + static_cast<UINT>(m_nCount));
    }
}

BOOL CPlugin::IsPluginFile(const CString& fileName) {
    // At least five characters, so "a.pin" passes and a bare ".pin" does not. The comparison is
    // case-sensitive: "a.PIN" is no plug-in.
    return fileName.GetLength() >= 5 && fileName.Right(4).Compare(".pin") == 0 ? TRUE : FALSE;
}

// Adds one name and one level on both paths, which keeps the lists in step. A file that cannot be
// loaded keeps its index, with its file name and level 0, and WalkFolder leaves level 0 out of the
// menu.
void CPlugin::AddPluginName(int n, const CString& fileName) {
    // The one load of the scan: the Tools menu takes the user level from it too.
    HMODULE module = shell::load_module(GetPluginPath(n));
    if (module == nullptr) {
        write_trace_line("CPlugin: " + std::string(GetPluginPath(n).GetString()) +
                         " skipped: " + platform::dl::last_error() + "\n");
        m_Names.push_back(fileName);
        m_Levels.push_back(0);
        return;
    }
    m_Names.push_back(GetPluginName(module));
    // A plug-in without the level entry point stays at 0 and so is not shown in the menu either.
    int level = 0;
    if (auto fn = reinterpret_cast<pin::GetUserLevelFn>(GetProcAddress(module, pin::kGetUserLevel))) level = fn();
    m_Levels.push_back(level);
    FreeLibrary(module);
}

// The name is copied out of the module into a CString, so it outlives FreeLibrary. A missing entry
// point or a length of 0 or less gives an empty name.
CString CPlugin::GetPluginName(HMODULE module) {
    auto fn = reinterpret_cast<pin::GetPluginNameFn>(GetProcAddress(module, pin::kGetPluginName));
    if (fn == nullptr) return CString();
    char buffer[kNameBuffer] = {};
    const int length = fn(buffer, kNameBuffer);
    if (length <= 0) return CString();
    // A plug-in that fills the whole buffer leaves no terminator; cut there.
    buffer[kNameBuffer - 1] = '\0';
    return CString(buffer);
}

// Out of range counts as level 0, which hides the entry.
int CPlugin::GetPluginUserLevel(int n) const {
    if (n < 0 || n >= static_cast<int>(m_Levels.size())) return 0;
    return m_Levels[static_cast<size_t>(n)];
}

CString CPlugin::GetPluginDisplayName(int n) const {
    if (n < 0 || n >= static_cast<int>(m_Names.size())) return CString();
    return m_Names[static_cast<size_t>(n)];
}

CString CPlugin::GetPluginPath(int n) const {
    if (n < 0 || n >= static_cast<int>(m_Paths.size())) return CString();
    return m_Paths[static_cast<size_t>(n)];
}

UINT CPlugin::GetPluginCommandId(int n) const {
    if (n < 0 || n >= static_cast<int>(m_CommandIds.size())) return 0;
    return m_CommandIds[static_cast<size_t>(n)];
}

// Ignores case and returns the first match when two plug-ins share a name; -1 means no match,
// whereas GetPluginCommandId reports a bad index with 0.
int CPlugin::GetCommandIdByName(const CString& name) const {
    for (size_t n = 0; n < m_Names.size() && n < m_CommandIds.size(); ++n) {
        if (m_Names[n].CompareNoCase(name) == 0) return static_cast<int>(m_CommandIds[n]);
    }
    return -1;
}

// Needs ScanPlugins first, since names, levels and ids come from its lists. The kIdToolsNone entry
// goes as soon as one plug-in was scanned, even if the user level hides it.
void CPlugin::BuildToolsMenu(shell::Menu& tools, int userLevel) const {
    int plugin = 0;
    int folderCounter = 1;
    WalkFolder(GetPluginFolder(), tools, plugin, folderCounter, userLevel);
    if (m_nCount > 0) tools.DeleteById(kIdToolsNone);
}

// One level of the Tools menu; returns the number of entries appended.
int CPlugin::WalkFolder(const CString& folder, shell::Menu& menu, int& plugin, int& folderCounter,
                        int userLevel) const {
    std::vector<UINT> placeholders;
    int appended = 0;
    bool readable = false;
    for (const auto& entry : entries_of(folder, readable)) {
        const CString name(platform::fs::to_system_path(entry.name).c_str());
        if (entry.type == platform::fs::EntryType::directory) {
            // The counter goes up after the recursion, so a folder and its first subfolder get the
            // same placeholder id: with A holding B, both get kIdFolderBase + 1.
            const UINT placeholder = kIdFolderBase + static_cast<UINT>(folderCounter);
            shell::Menu& popup = menu.AppendPopup(name);
            popup.AppendItem("DirectryName", placeholder);
            placeholders.push_back(placeholder);
            ++appended;
            WalkFolder(join(folder, entry.name), popup, plugin, folderCounter, userLevel);
            ++folderCounter;
        } else if (entry.type == platform::fs::EntryType::file && IsPluginFile(name)) {
            const int level = GetPluginUserLevel(plugin);
            // Levels from 1 up to the user's are shown: at user level 2, a plug-in of level 3 is
            // left out.
            if (level >= 1 && level <= userLevel) {
                menu.AppendItem(GetPluginDisplayName(plugin), GetPluginCommandId(plugin));
                ++appended;
            }
            // Counts hidden plug-ins too, as the scan did; otherwise the entries after a hidden
            // one would take the wrong name and command id.
            ++plugin;
        }
    }
    // Subfolders count as entries, so "None" appears where a folder has neither a subfolder nor a
    // plug-in shown at this level.
    if (appended == 0) menu.AppendItem("None", kIdFolderBase + static_cast<UINT>(folderCounter));
    // Shared ids still come out even, because the first match depth first is deleted. With A
    // holding B, the walk of A removes A's own placeholder, which stands first in its popup, and
    // the caller's walk then removes B's. A "None" with the same id stands after the placeholder
    // and stays.
    for (UINT id : placeholders) menu.DeleteById(id);
    return appended;
}

// Returns the former title so that the caller can put it back with a second call. Without frame
// hooks, m_strTitle stands in for the window's title.
CString CPlugin::SwapMainWindowTitle(const CString& text) {
    CString old = m_Frame.get_title ? m_Frame.get_title() : m_strTitle;
    if (m_Frame.set_title) {
        m_Frame.set_title(text);
    } else {
        m_strTitle = text;
    }
    return old;
}

// The handle must be stored first, because SetGlobalInfo and CallStartIF look up their entry
// points through it. The plug-in receives the info before it starts, and its name is the window
// title until the start call returns. The module stays loaded for the later calls.
void CPlugin::StartLoaded(HMODULE module, const CString& title, CGlobalInfo* info) {
    m_hModule = module;
    const CString old = SwapMainWindowTitle(title);
    SetGlobalInfo(info);
    CallStartIF();
    SwapMainWindowTitle(old);
}

void CPlugin::StartPlugin(UINT commandId, CGlobalInfo* info) {
    for (size_t n = 0; n < m_CommandIds.size(); ++n) {
        if (m_CommandIds[n] != commandId) continue;
        // An id past the range end is refused even if the scan gave it out: 33771 still starts,
        // 33772 does nothing.
        if (commandId > kCommandRangeEnd) return;
        HMODULE module = shell::load_module(m_Paths[n]);
        if (module == nullptr) return;
        StartLoaded(module, m_Names[n], info);
        return;
    }
}

void CPlugin::StartPluginByPath(const CString& path, CGlobalInfo* info) {
    // The path is the launcher's, relative to the program folder as it was
    // configured; it never depends on the current folder.
    CString full = path;
    const std::filesystem::path asLinux = platform::fs::from_system_path(path.view());
    if (!asLinux.is_absolute()) {
        // "pin/../a.pin" becomes a.pin in the program folder; the ".." is resolved on the text of
        // the path alone, without looking at the disk.
        const auto resolved = (platform::fs::program_dir() / asLinux).lexically_normal();
        full = CString(platform::fs::to_system_path(resolved).c_str());
    }
    HMODULE module = shell::load_module(full);
    if (module == nullptr) return;
    // The name is asked of the module itself, as a path given here need not be among the scanned
    // ones.
    StartLoaded(module, GetPluginName(module), info);
}

// Works beside the plug-in in m_hModule without touching it: the module is held locally, gets no
// global info and is unloaded as soon as its start call returns.
void CPlugin::RunPluginOnce(UINT commandId) {
    for (size_t n = 0; n < m_CommandIds.size(); ++n) {
        if (m_CommandIds[n] != commandId) continue;
        HMODULE module = shell::load_module(m_Paths[n]);
        if (module == nullptr) continue;
        const CString old = SwapMainWindowTitle(GetPluginName(module));
        if (auto fn = reinterpret_cast<pin::StartFn>(GetProcAddress(module, pin::kStart))) fn();
        SwapMainWindowTitle(old);
        FreeLibrary(module);
    }
}

// Clearing the handle makes a second call harmless, such as the destructor's after an explicit
// one, and turns the entry calls below into no-ops.
void CPlugin::FreePlugin() {
    if (m_hModule == nullptr) return;
    FreeLibrary(m_hModule);
    m_hModule = nullptr;
}

// Takes over the module: the one held before is unloaded first, and this one is unloaded by
// FreePlugin or the destructor.
void CPlugin::SetModule(HMODULE module) {
    FreePlugin();
    m_hModule = module;
}

// Null both without a module and for an entry the module does not export. The callers test for it,
// so a plug-in may leave out entry points.
FARPROC CPlugin::Entry(const char* name) const {
    if (m_hModule == nullptr) return nullptr;
    return GetProcAddress(m_hModule, name);
}

void CPlugin::CallStartIF() {
    if (auto fn = reinterpret_cast<pin::StartFn>(Entry(pin::kStart))) fn();
}

void CPlugin::GetGlobalInfo(CGlobalInfo* info) {
    if (auto fn = reinterpret_cast<pin::GetGlobalInfoFn>(Entry(pin::kGetGlobalInfo))) fn(info);
}

void CPlugin::SetGlobalInfo(CGlobalInfo* info) {
    if (auto fn = reinterpret_cast<pin::SetGlobalInfoFn>(Entry(pin::kSetGlobalInfo))) fn(info);
}

void CPlugin::GetGraphInfo(CGraphInfo* graph, int index) {
    if (auto fn = reinterpret_cast<pin::GetGraphInfoFn>(Entry(pin::kGetGraphInfo))) fn(graph, index);
}

void CPlugin::SetGraphInfo(CGraphInfo* graph, int index) {
    if (auto fn = reinterpret_cast<pin::SetGraphInfoFn>(Entry(pin::kSetGraphInfo))) fn(graph, index);
}

void CPlugin::GetTextInfo(CTextInfo* text) {
    if (auto fn = reinterpret_cast<pin::GetTextInfoFn>(Entry(pin::kGetTextInfo))) fn(text);
}

void CPlugin::SetTextInfo(CTextInfo* text) {
    if (auto fn = reinterpret_cast<pin::SetTextInfoFn>(Entry(pin::kSetTextInfo))) fn(text);
}

// Returns 0 with nothing cleared when the plug-in cannot redraw, and 1 once it has drawn.
int CPlugin::RedrawGraph() {
    auto fn = reinterpret_cast<pin::RedrawGraphFn>(Entry(pin::kRedrawGraph));
    if (fn == nullptr) return 0;
    // The screen's graphs are cleared only when they are drawn anew there: a
    // print or a picture draws on its own device and leaves them shown.
    const CGlobalInfo& view = graph::global_info();
    const bool onScreen = view.m_pPrintDC == nullptr && view.m_pImageDC == nullptr;
    if (CBitmap* bitmap = model::host_hooks().GetGraphBitmap(); onScreen && bitmap != nullptr && bitmap->pixels()) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(bitmap);
        const CSize size = bitmap->GetBitmapDimension();
        dc.FillSolidRect(0, 0, size.cx, size.cy, RGB(255, 255, 255));
        // The old bitmap goes back in before the DC is destroyed, so that the host's graph bitmap
        // is no longer selected there when the plug-in draws.
        dc.SelectObject(old);
    }
    fn();
    // Follows the plug-in's drawing, since the graphs have just been drawn anew and the search
    // lines have to be renewed on them.
    shell::document_link().RedrawSearchLines();
    if (graph::host_services().IsTimeMode()) {
        model::host_hooks().ShowTimeScrollBarIfNeeded();
        return 1;
    }
    model::host_hooks().HideTimeScrollBar();
    return 1;
}

void CPlugin::RedrawText() {
    if (auto fn = reinterpret_cast<pin::RedrawTextFn>(Entry(pin::kRedrawText))) fn();
}

void CPlugin::ClearTextData() {
    if (auto fn = reinterpret_cast<pin::ClearTextDataFn>(Entry(pin::kClearTextData))) fn();
}

void CPlugin::SwapGraphData(int a, int b) {
    if (auto fn = reinterpret_cast<pin::SwapGraphDataFn>(Entry(pin::kSwapGraphData))) fn(a, b);
}

// 0 means that no size could be had: no module is loaded or it lacks the entry point.
int CPlugin::GetGraphInfoSize() {
    if (auto fn = reinterpret_cast<pin::GetGraphInfoSizeFn>(Entry(pin::kGetGraphInfoSize))) return fn();
    return 0;
}

CDrawGraph* CPlugin::GetDrawGraphPtr() {
    if (auto fn = reinterpret_cast<pin::GetDrawGraphPtrFn>(Entry(pin::kGetDrawGraphPtr))) return fn();
    return nullptr;
}
