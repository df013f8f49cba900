// host/model/document/kvt_doc_file.cpp
// The document's file commands: open, save, save between the cursors and
// reading CSV plot data.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "host/model/common_data.h"
#include "host/model/document/doc_strings.h"
#include "host/model/draw_setting_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/document/kvt_file.h"
#include "host/model/graph_mode_state.h"
#include "host/model/two_point_cursor.h"
#include "platform/files.h"
#include "platform/mbcs.h"
#include "platform/message_box.h"
#include "platform/paths.h"

using namespace document;

namespace {

constexpr UINT kIdsFileNotOpen = 61469;
constexpr UINT kIdsIoNotFound = 61470;
constexpr UINT kIdsFileWrong = 61471;
constexpr UINT kIdsTooManyPlots = 61472;
constexpr UINT kIdsFileReadWrite = 61580;
constexpr UINT kIdsNoWaves = 61600;
constexpr UINT kIdsOutOfMemory = 61601;
constexpr UINT kIdsNoNumber = 61950;
constexpr UINT kIdsRowOfAnotherWidth = 61951;
// The most of a refused field's text the message shows.
constexpr std::size_t kShownFieldBytes = 40;
constexpr int kMaxPlots = 20;
constexpr int kBothFiles = 3;

CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }

void message(UINT id, UINT icon = 0) { show_doc_message(id, icon); }

// Runs a read whose points may not fit in memory: when they do not, the
// user is told so. The read must leave the document as it was until its
// points are in.
template <class Read>
void within_memory(const Read& read) {
    try {
        read();
    } catch (const CMemoryException&) {
        message(kIdsOutOfMemory, MB_ICONWARNING);
    } catch (const std::bad_alloc&) {
        message(kIdsOutOfMemory, MB_ICONWARNING);
    }
}

// A read that failed says why: the line and text of a table field that is
// no number, the line of a document's table row of another width, else that
// the file is wrong.
void say_read_failed(const CKVTFile& reader) {
    const CKVTFile::RefusedValue& refused = reader.GetRefusedValue();
    const CKVTFile::RefusedRow& row = reader.GetRefusedRow();
    CString text;
    if (refused.line != 0) {
        text.Format(doc_string(kIdsNoNumber), refused.line,
                    std::string(platform::mbcs::cut(refused.text, kShownFieldBytes)).c_str());
    } else if (row.line != 0) {
        text.Format(doc_string(kIdsRowOfAnotherWidth), row.line, static_cast<int>(row.fields),
                    static_cast<int>(row.expected));
    } else {
        message(kIdsFileWrong);
        return;
    }
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

// Reads a file into a graph without touching the common data, so that a
// file that cannot be read, or whose points do not fit in memory, leaves the
// open document as it is. The graph mode the file asks for and where its
// time-mode blocks begin are kept for the common data to take once the
// document has been reset; the blocks are read here into settings of their
// own, so that a file that ends inside them is known as cut.
class DeferredModeHost final : public KvtFileHost {
public:
    bool IsTimeMode() const override { return m_bTime; }
    void ChangeGraphMode(int mode) override { m_bTime = mode == 1; }
    BOOL WriteKvtFile(FILE*) override { return FALSE; }
    BOOL ReadKvtFile(FILE* file) override {
        m_nBlocksAt = std::ftell(file);
        CQVAxisXSetInfo axisX;
        CKVTDrawSettingData draw;
        CQVGraphSettingInfo colours;
        CQVSamplingTimeData time;
        const bool whole = CKVTCommonData::ReadTimeBlocks(file, axisX, draw, colours, time);
        m_bBlocksCut = !whole && std::feof(file) != 0;
        return TRUE;
    }
    bool GetTempFileReadGraphData(CGraphInfo&) override { return false; }
    bool GetCursorRange(int&, int&) override { return false; }
    int GetReadPlotNum(int plots) override {
        const CKVTGraphModeState& state =
            m_bTime ? static_cast<const CKVTGraphModeState&>(CKVTGraphModeStateTime::GetInstance())
                    : CKVTGraphModeStateXY::GetInstance();
        return state.GetReadPlotNum(plots);
    }

    bool BlocksCut() const { return m_bBlocksCut; }
    // The common data takes the file's graph mode and its time-mode blocks,
    // read again from the file where they begin.
    void TakeIntoCommonData(FILE* file) const {
        common().ChangeGraphMode(m_bTime ? 1 : 0);
        if (m_bTime && m_nBlocksAt >= 0 && std::fseek(file, m_nBlocksAt, SEEK_SET) == 0) {
            common().ReadKvtFile(file);
        }
    }

private:
    bool m_bTime = false;
    bool m_bBlocksCut = false;
    long m_nBlocksAt = -1;
};

// A table read from a file counts only when it holds a point: a file of
// empty fields would give plots without points and ranges from nothing.
bool holds_points(const CGraphData& data) {
    for (int p = 0; p < data.GetPlotCount(); ++p) {
        if (data.GetDPointArraySize(p) > 0 || data.GetD3PointArraySize(p) > 0) {
            return true;
        }
    }
    return false;
}

CString file_name_of(const CString& path) {
    return CString(std::filesystem::path(path.GetString()).filename().string());
}

CString replace_extension(const CString& path, const char* extension) {
    std::filesystem::path p(path.GetString());
    p.replace_extension(extension);
    return CString(p.string());
}

// The line an open puts before a file's memo in XY mode, with the graph's
// number from 1.
constexpr const char* kGraphBannerFormat = "----------GRAPH[%d]----------";

CString extension_of(const CString& path) {
    const int dot = path.ReverseFind('.');
    return dot < 0 ? CString() : path.Mid(dot + 1);
}

}  // namespace

void CKVTDoc::AppendDefaultGraphsUntil(int n) {
    while (GetGraphCount() <= n) {
        m_Graphs.Add(CGraphInfo());
    }
}

void CKVTDoc::AppendDefaultAxisSetsUntil(int n) {
    while (GetAxisSetCount() <= n) {
        m_InitialAxes.Add(CAxisInfoSet());
    }
}

void CKVTDoc::SetValidAxisSet(int n, const CGraphInfo& graph) {
    AppendDefaultAxisSetsUntil(n);
    m_InitialAxes[n] = CAxisInfoSet(graph.m_AxisX, graph.m_AxisY, graph.m_AxisZ);
}

// ---- command handlers ----------------------------------------------------

void CKVTDoc::OnFileOpen() {
    CancelRunningPrompt();
    if (!m_pHost->IsPluginLoaded() || !HasAnyPlotData()) {
        OpenGraphFile(0);
        return;
    }
    if (common().IsTimeMode()) {
        m_iPreselected = 0;
    }
    RunOnGraph(kPromptOpen, &CKVTDoc::OpenGraphFile);
}

void CKVTDoc::OnFileSaveAs() {
    if (common().IsTimeMode()) {
        m_iPreselected = 0;
    }
    RunOnGraph(kPromptSaveAs, &CKVTDoc::SaveAsOnGraph);
}

void CKVTDoc::OnFileSave() {
    if (common().IsTimeMode()) {
        m_iPreselected = 0;
    }
    RunOnGraph(kPromptOverwrite, &CKVTDoc::OverwriteOnGraph);
}

void CKVTDoc::OnSaveBetweenCursors() {
    int a = 0;
    int b = 0;
    common().Get2PointCursorDrawer().GetCursorIndex(a, b);
    if (!IsToolModeOn(kToolCursor | kToolCursorLink) || a == b) {
        return;
    }
    CancelRunningPrompt();
    m_iPreselected = -1;
    SaveGraphFile(0, kSaveBetweenCursors);
}

void CKVTDoc::OnReadPlotData() { RunOnGraph(kPromptReadPlot, &CKVTDoc::ReadPlotData); }

// ---- open ------------------------------------------------------------------

void CKVTDoc::OpenGraphFile(int n) {
    CString path;
    const bool chosen = m_pHost->AskOpenPath(path);
    m_pHost->RestoreCurrentDirectory();
    if (!chosen) {
        return;
    }
    m_pHost->BeginWaitCursor();
    FILE* file = platform::fs::open_system_file(path.view(), "rb");
    if (file == nullptr) {
        message(kIdsFileNotOpen);
        m_pHost->EndWaitCursor();
        return;
    }
    // However the open ends, the file is closed and the wait cursor ends.
    struct OpenEnd {
        FILE*& file;
        document::DocHost* host;
        ~OpenEnd() {
            if (file != nullptr) {
                std::fclose(file);
            }
            host->EndWaitCursor();
        }
    } end{file, m_pHost};
    within_memory([&] { OpenGraphFromFile(n, path, file); });
}

void CKVTDoc::OpenGraphFromFile(int n, const CString& path, FILE*& file) {
    // The file is read whole before anything of the open document is reset:
    // a file that cannot be read, or whose points do not fit in memory,
    // leaves the document as it is.
    CGraphInfo g;
    CStringArray memo;
    DeferredModeHost read;
    for (bool converted = false;; converted = true) {
        g = CGraphInfo();
        g.SetDisableFftFrq(m_pHost->GetFftFrqEditable() != 0 ? 0 : 1);
        memo.RemoveAll();
        read = DeferredModeHost();
        CKVTFile reader(this, file, &read);
        if (reader.ReadGraphFromFile(g, memo) == 0 || read.BlocksCut()) {
            say_read_failed(reader);
            return;
        }
        // A document an editor saved in UTF-8 is read again from its copy in
        // CP932, which the program holds and saves.
        FILE* copy = converted ? nullptr
                               : cp932_copy_of_utf8_document(file, reader.GetTableBegin(), reader.GetTableEnd());
        if (copy == nullptr) {
            break;
        }
        std::fclose(file);
        file = copy;
    }
    if (CKVTGraphModeState* state = common().GetCurrentGraphMode()) {
        state->OnDeleteGraph(n);
    }
    if (m_pHost->IsPluginLoaded() && HasAnyPlotData()) {
        m_pHost->DeleteTextDataOfTextInfo();
        if (common().IsXYMode() && read.IsTimeMode()) {
            for (int i = 0; i < GetGraphCount(); ++i) {
                m_Graphs[i].Init();
            }
            for (int i = 0; i < m_pHost->GetGraphInfoSize(); ++i) {
                if (CGraphInfo* plugin = m_pHost->GetPluginGraphInfoPtr(i)) {
                    plugin->Init();
                }
            }
            m_GlobalInfo.SetViewPattern(1, 1);
            m_pHost->SetGlobalInfo(m_GlobalInfo);
            g.SetFirstRgnData(0);
            n = 0;
        }
        read.TakeIntoCommonData(file);
        g.SetRgnNo(n);
        common().SetFilePath(path);
        if (n < GetGraphCount()) {
            const CGraphInfo& e = m_Graphs[n];
            const bool sameType = g.m_iGraphType == e.m_iGraphType;
            if (sameType) {
                g.SetAutoScale(e.m_bAutoScale);
            }
            g.UpdateScale();
            if (sameType && g.m_bAutoScale == 0) {
                if (g.m_iGraphType == graph::kGraphCircle) {
                    double mag = g.m_stCircleData.m_dMagVal;
                    g.GetCircleScale(e.m_stCircleData.m_dCircleScale, &mag);
                    g.m_stCircleData.m_dMagVal = mag;
                } else {
                    g.m_AxisX.SetAxisInfo(e.m_AxisX);
                    g.m_AxisY.SetAxisInfo(e.m_AxisY);
                    g.m_AxisZ.SetAxisInfo(e.m_AxisZ);
                }
            }
            SetValidAxisSet(n, g);
            m_Graphs[n] = std::move(g);
        } else {
            g.UpdateScale();
            AppendDefaultGraphsUntil(n);
            SetValidAxisSet(n, g);
            m_Graphs[n] = std::move(g);
        }
    } else {
        if (!m_pHost->LoadIOLibrary()) {
            message(kIdsIoNotFound);
            return;
        }
        ClearGraphsAndText();
        m_GlobalInfo.SetViewPattern(1, 1);
        m_pHost->SetGlobalInfo(m_GlobalInfo);
        g.SetFirstRgnData(0);
        n = 0;
        read.TakeIntoCommonData(file);
        g.UpdateScale();
        common().SetFilePath(path);
        CAxisInfoSet set(g.m_AxisX, g.m_AxisY, g.m_AxisZ);
        set.m_bValid = 0;
        m_InitialAxes.Add(set);
        m_Graphs[m_Graphs.Add(CGraphInfo())] = std::move(g);
    }
    std::fclose(file);
    file = nullptr;
    for (int i = 0; i <= n && i < GetGraphCount(); ++i) {
        m_pHost->SetGraphInfo(m_Graphs[i], i);
        m_Graphs[i].m_bOverlayRefit = 0;
        KeepInitialView(i, true);
    }
    if (CKVTGraphModeState* state = common().GetCurrentGraphMode()) {
        state->ExecOpenFile(file_name_of(path));
    }
    // A time document shows the waves its settings name; one that names none
    // would show an empty graph without a word.
    if (common().IsTimeMode() && common().GetDrawSettingMng().GetCurrentData().GetOrgSamplDataList().GetSize() == 0) {
        message(kIdsNoWaves, MB_ICONWARNING);
    }
    if (memo.GetSize() > 0) {
        CStringArray lines;
        if (!m_pHost->IsMemoEmpty()) {
            lines.Add(CString());
        }
        if (common().IsXYMode()) {
            CString banner;
            banner.Format(kGraphBannerFormat, n + 1);
            lines.Add(banner);
        }
        const int programLines = static_cast<int>(lines.GetSize());
        lines.Append(memo);
        m_pHost->AppendMemoLines(lines, programLines);
    }
}

// ---- save ----------------------------------------------------------------

bool CKVTDoc::WriteGraphFile(const CString& path, const CGraphInfo& graph, bool asDocument,
                             const CStringArray* memo, bool plotType, int betweenCursors) {
    // A file the user may not write is kept: the replace below would pass by
    // its permission, as its folder allows the rename.
    const std::filesystem::path target = platform::fs::from_system_path(path.view());
    if (platform::fs::is_read_only(target)) {
        message(kIdsFileReadWrite, MB_ICONWARNING);
        return false;
    }
    // The file is built in memory and then put in place in one step, so a
    // failed write (a full disk) leaves the old file as it was.
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) {
        message(kIdsFileReadWrite, MB_ICONWARNING);
        return false;
    }
    CKVTFile writer(this, out, &m_FileHost);
    int result = writer.WriteGraph(graph, asDocument ? 1 : 0, betweenCursors);
    if (asDocument && result == 1 && memo != nullptr) {
        result = writer.WriteMemoInfo(*memo);
    }
    if (asDocument && plotType) {
        writer.WritePlotType(graph);
    }
    std::fclose(out);
    std::string bytes(buffer != nullptr ? buffer : "", size);
    std::free(buffer);
    // A graph that could not be written whole (a time graph whose temporary
    // waves cannot be read) never replaces the file with a cut-off one.
    if (result != 1) {
        message(kIdsFileReadWrite, MB_ICONWARNING);
        return false;
    }
    std::error_code error;
    if (!platform::fs::write_file_atomic(target, bytes, error)) {
        message(kIdsFileReadWrite, MB_ICONWARNING);
        return false;
    }
    return true;
}

void CKVTDoc::SaveGraphFile(int n, int mode) {
    if (n < 0 || n >= m_pHost->GetGraphInfoSize() || !HasPlotData(n)) {
        m_iPendingPrompt = -1;
        m_pHost->EndWaitCursor();
        return;
    }
    CKVTGraphModeState* state = common().GetCurrentGraphMode();
    const CString filter = state != nullptr ? state->GetFileDlgFilter() : CString();
    SaveChoice choice;
    bool dialogShown = false;
    const CString current = common().GetFilePath();
    if (mode == kSaveOverwrite && !current.IsEmpty()) {
        choice.path = current;
    } else {
        dialogShown = true;
        const CString initial = mode == kSaveOverwrite ? current : CString("*.kvt");
        if (!m_pHost->AskSavePath(mode, filter, initial, choice)) {
            m_pHost->RestoreCurrentDirectory();
            return;
        }
    }
    m_pHost->BeginWaitCursor();
    m_pHost->RestoreCurrentDirectory();
    SyncGraphsWithPlugin(true);
    const CGraphInfo* plugin = m_pHost->GetPluginGraphInfoPtr(n);
    if (plugin == nullptr || plugin->m_GraphData.GetPlotCount() <= 0) {
        m_pHost->EndWaitCursor();
        return;
    }
    const CGraphInfo graph(*plugin);
    const int cursors = mode == kSaveBetweenCursors ? 1 : 0;
    const bool withMemo = choice.memoMode == 1 || !dialogShown;
    CStringArray memo;
    if (choice.filterIndex != kBothFiles) {
        CString extension;
        if (dialogShown) {
            extension = choice.extension;
            common().SetFilePath(choice.path);
        } else {
            extension = extension_of(choice.path);
        }
        CString upper = extension;
        upper.MakeUpper();
        const bool asDocument = upper == "KVT";
        if (withMemo) {
            m_pHost->GetMemoLines(m_pHost->GetMemoSaveMaxLine(), memo);
        }
        WriteGraphFile(choice.path, graph, asDocument, &memo, asDocument, cursors);
    } else {
        const CString kvt = replace_extension(choice.path, ".kvt");
        if (choice.memoMode == 1) {
            m_pHost->GetMemoLines(m_pHost->GetMemoSaveMaxLine(), memo);
        }
        WriteGraphFile(kvt, graph, true, &memo, true, cursors);
        WriteGraphFile(replace_extension(choice.path, ".csv"), graph, false, nullptr, false,
                       cursors);
    }
    m_pHost->EndWaitCursor();
}

// ---- CSV plot data -------------------------------------------------------

void CKVTDoc::ReadPlotData(int n) {
    if (n < 0) {
        m_iPendingPrompt = -1;
        return;
    }
    CString path;
    int mode = 0;
    const bool chosen = m_pHost->AskReadPlot(path, mode);
    m_pHost->RestoreCurrentDirectory();
    if (!chosen) {
        return;
    }
    FILE* file = platform::fs::open_system_file(path.view(), "rb");
    if (file == nullptr) {
        message(kIdsFileNotOpen);
        return;
    }
    // However the read ends, the file is closed.
    const std::unique_ptr<FILE, int (*)(FILE*)> closing(file, &std::fclose);
    // The points are read, and the graph they go to made, beside the
    // document: it changes only in steps that take no memory, so that a read
    // whose points do not fit leaves it as it was.
    within_memory([&] {
        SyncGraphsWithPlugin(true);
        CKVTFile reader(this, file, &m_FileHost);
        bool ok = false;
        bool refused = false;  // read, but too many plots to add
        if (n >= GetGraphCount() || !HasPlotData(n)) {
            CGraphInfo g;
            if (reader.ReadPlotTable(g.m_GraphData) != 0 && holds_points(g.m_GraphData)) {
                g.MakeDefaultData();
                g.UpdateScale();
                AppendDefaultGraphsUntil(n);
                SetValidAxisSet(n, g);
                m_Graphs[n] = std::move(g);
                ok = true;
            }
        } else if (mode != 0) {
            CGraphInfo g(m_Graphs[n]);
            CGraphData data;
            const int read = g.m_iGraphType == graph::kGraph3D ? reader.ReadPlotTable3D(data)
                                                               : reader.ReadPlotTable(data);
            if (read != 0 && holds_points(data)) {
                g.m_GraphData = std::move(data);
                g.UpdateScale();
                SetValidAxisSet(n, g);
                m_Graphs[n] = std::move(g);
                ok = true;
            }
        } else {
            CGraphInfo& g = m_Graphs[n];
            CGraphData added;
            const int read = g.m_iGraphType == graph::kGraph3D ? reader.ReadPlotTable3D(added)
                                                               : reader.ReadPlotTable(added);
            if (read != 0 && holds_points(added)) {
                if (g.m_GraphData.GetPlotCount() + added.GetPlotCount() > kMaxPlots) {
                    message(kIdsTooManyPlots);
                    refused = true;
                } else {
                    const int type = g.m_iGraphType;
                    if (g.m_GraphData.GetPlotCount() == 0) {
                        g.m_GraphData = std::move(added);
                        g.MakeDefaultData();
                        g.m_iGraphType = type;
                    } else {
                        CGraphData plots(g.m_GraphData);
                        plots.AddPlot(added);
                        g.m_GraphData = std::move(plots);
                    }
                    g.m_bAutoScale = 0;
                    g.UpdateScale();
                    if (n >= GetAxisSetCount() || m_InitialAxes[n].m_bValid == 0) {
                        SetValidAxisSet(n, g);
                    }
                    ok = true;
                }
            }
        }
        if (ok) {
            for (int i = 0; i <= n; ++i) {
                m_pHost->SetGraphInfo(m_Graphs[i], i);
            }
            m_pHost->RedrawGraph();
        } else if (!refused) {
            // A file that gave no point changes nothing; the user learns why.
            say_read_failed(reader);
        }
    });
}
