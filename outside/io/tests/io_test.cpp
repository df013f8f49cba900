// The data-file graph container: loaded by path into the document's plug-in
// slot, it keeps the graphs of an opened file and answers for them through
// the plug-in entry points, and it unloads completely when freed.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "graph/draw_graph.h"
#include "graph/global_info.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "host/model/common_data.h"
#include "host/model/document/document_hooks.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/local_temp_data.h"
#include "platform/paths.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"

namespace {

// getenv returns null for an unset variable, and a std::string must not be built from null, so an
// unset variable reads as an empty string.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string library_path() { return env("AXIOTUNE_IO_LIBRARY"); }

// RTLD_NOLOAD makes dlopen hand back a handle only when the library is already in the process,
// without loading it. Such a handle counts as one more reference, so it is closed again at once;
// otherwise the check itself would keep the module loaded.
bool still_loaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// The module's entry points, looked up by name as the plug-in host does.
struct Entries {
    // Only copies the handle: it must stay open for as long as this object or a function obtained
    // from it is used.
    explicit Entries(void* module) : module(module) {}
    // A symbol carries no type, so Fn has to match the exported signature exactly; the compiler
    // cannot check it. A name the module lacks gives null, which must not be called.
    template <typename Fn>
    Fn get(const char* name) const {
        return reinterpret_cast<Fn>(platform::dl::symbol(module, name));
    }
    void SetGlobalInfo(const CGlobalInfo& info) const {
        get<void (*)(const CGlobalInfo*)>("SetGlobalInfoIF")(&info);
    }
    void GetGlobalInfo(CGlobalInfo& info) const {
        get<void (*)(CGlobalInfo*)>("GetGlobalInfoIF")(&info);
    }
    void SetGraphInfo(const CGraphInfo& graph, int n) const {
        get<void (*)(const CGraphInfo*, int)>("SetGraphInfoIF")(&graph, n);
    }
    void GetGraphInfo(CGraphInfo& graph, int n) const {
        get<void (*)(CGraphInfo*, int)>("GetGraphInfoIF")(&graph, n);
    }
    int Size() const { return get<int (*)()>("GetGraphInfoSizeIF")(); }
    // The result points at the static container inside the module, so it is no longer valid once
    // the module is unloaded.
    CDrawGraph* DrawGraph() const { return get<CDrawGraph* (*)()>("GetDrawGraphPtrIF")(); }

    void* module;
};

// The document's host with the real module in its plug-in slot.
class IoHost : public document::DocHost {
public:
    // Runs also when a failed ASSERT leaves a test early, so the module does not stay loaded for
    // the next test.
    ~IoHost() override { FreePlugin(); }
    bool IsPluginLoaded() override { return module != nullptr; }
    // Gives up the module held so far before opening, because overwriting its handle would leave a
    // reference that nobody closes and the library could never unload.
    bool LoadIOLibrary() override {
        FreePlugin();
        module = platform::dl::open(library_path());
        return module != nullptr;
    }
    // Clearing the pointer makes a second call harmless: a test may free the module itself and the
    // destructor then finds nothing to close.
    void FreePlugin() override {
        if (module != nullptr) platform::dl::close(module);
        module = nullptr;
    }
    int GetGraphInfoSize() override { return module ? Entries(module).Size() : 0; }
    void GetGraphInfo(CGraphInfo& graph, int n) override {
        if (module) Entries(module).GetGraphInfo(graph, n);
    }
    void SetGraphInfo(CGraphInfo& graph, int n) override {
        if (module) Entries(module).SetGraphInfo(graph, n);
    }
    // Checks the range here, so n runs from 0 to the size less one and everything else gives null.
    // The pointer comes from the module's own container and must not be used after FreePlugin.
    CGraphInfo* GetPluginGraphInfoPtr(int n) override {
        if (module == nullptr || n < 0 || n >= GetGraphInfoSize()) return nullptr;
        return Entries(module).DrawGraph()->GetGraphInfoPtr(n);
    }
    void SetGlobalInfo(CGlobalInfo& info) override {
        if (module) Entries(module).SetGlobalInfo(info);
    }
    void GetGlobalInfo(CGlobalInfo& info) override {
        if (module) Entries(module).GetGlobalInfo(info);
    }
    // An empty openPath answers like a dialog that was cancelled.
    bool AskOpenPath(CString& path) override {
        path = openPath;
        return !openPath.IsEmpty();
    }
    // Apart from savePath the answers are fixed, so two saves in one test are made with the same
    // choices.
    bool AskSavePath(int, const CString&, const CString&, document::SaveChoice& choice) override {
        choice.path = savePath;
        choice.extension = "kvt";
        choice.filterIndex = 1;
        choice.memoMode = 1;
        return true;
    }
    bool IsMemoEmpty() override { return memo.GetSize() == 0; }
    // Adds to what is there, so lines from an earlier open remain until a test empties memo.
    void AppendMemoLines(const CStringArray& lines, int) override { memo.Append(lines); }
    void GetMemoLines(int, CStringArray& lines) override { lines.Copy(memo); }

    void* module = nullptr;
    CString openPath;
    CString savePath;
    CStringArray memo;
};

// The shell's plug-in side of the data model's hooks, over the module.
class IoHooks : public document::DocumentHostHooks {
public:
    // Keeps a reference to the host, which therefore has to be declared before the hooks and
    // outlive them.
    IoHooks(CKVTDoc* doc, IoHost& host) : DocumentHostHooks(doc), m_host(host) {}
    CGraphInfo* GetPluginGraph(int n) override { return m_host.GetPluginGraphInfoPtr(n); }
    // Graph 0 alone decides. With no module or an empty container its pointer is null, and the
    // answer is false.
    bool PluginHasPlotData() override {
        CGraphInfo* graph = GetPluginGraph(0);
        return graph != nullptr && graph->m_GraphData.GetPlotCount() > 0;
    }
    void PluginSetGraphInfo(CGraphInfo& graph, int n) override { m_host.SetGraphInfo(graph, n); }

private:
    IoHost& m_host;
};

// Binary mode keeps line ends as stored, so results can be compared byte by byte. A file that
// cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One plot with the points (0, y) and (1, -y), so the y of its first point tells which graph came
// back: 2.0 gives (0, 2) and (1, -2).
CGraphInfo two_point_graph(double y) {
    CGraphInfo g;
    g.m_GraphData.MakePlotData(1);
    g.m_GraphData.AddDPointArray(0, tagDPOINT{0.0, y});
    g.m_GraphData.AddDPointArray(0, tagDPOINT{1.0, -y});
    return g;
}

TEST(IoModule, ExportsTheContainerEntryPointsAndNoWizard) {
    void* module = platform::dl::open(library_path());
    ASSERT_NE(module, nullptr) << platform::dl::last_error();
    for (const char* name :
         {"GetGlobalInfoIF", "SetGlobalInfoIF", "GetGraphInfoIF", "SetGraphInfoIF", "GetTextInfoIF",
          "SetTextInfoIF", "RedrawGraphIF", "RedrawTextIF", "ClearGraphIF", "ClearTextDataIF",
          "SwapGraphDataIF", "GetGraphInfoSizeIF", "GetDrawGraphPtrIF"}) {
        EXPECT_NE(platform::dl::symbol(module, name), nullptr) << name;
    }
    EXPECT_EQ(platform::dl::symbol(module, "StartIF"), nullptr);
    // Seeing the module loaded before the close gives the later check its meaning: with a wrong
    // path, the probe would answer false both times.
    EXPECT_TRUE(still_loaded(library_path()));
    EXPECT_TRUE(platform::dl::close(module));
    EXPECT_FALSE(still_loaded(library_path()));
}

TEST(IoModule, KeepsReplacesAppendsAndReturnsGraphsAndText) {
    void* module = platform::dl::open(library_path());
    ASSERT_NE(module, nullptr) << platform::dl::last_error();
    const Entries io(module);
    CGlobalInfo info;
    // The graph entry points take their view pattern from the container's global info, so it is
    // set before the first graph goes in.
    info.SetViewPattern(2, 1);
    io.SetGlobalInfo(info);
    EXPECT_EQ(io.Size(), 0);

    // Position 0 of an empty container is already beyond the graphs kept, so this appends too. By
    // first y value the container goes from [1] to [1, 2], and the last call makes it [3, 2].
    io.SetGraphInfo(two_point_graph(1.0), 0);
    io.SetGraphInfo(two_point_graph(2.0), 5);  // beyond the graphs kept: appended
    io.SetGraphInfo(two_point_graph(3.0), 0);  // replaced
    ASSERT_EQ(io.Size(), 2);
    // The count asked through the pointer has to match the exported count, since both reach the
    // same container.
    EXPECT_EQ(io.DrawGraph()->GetGraphInfoSize(), 2);

    CGraphInfo back;
    io.GetGraphInfo(back, 0);
    EXPECT_DOUBLE_EQ(back.m_GraphData.GetDPointArray(0, 0).y, 3.0);
    io.GetGraphInfo(back, 1);
    EXPECT_DOUBLE_EQ(back.m_GraphData.GetDPointArray(0, 0).y, 2.0);

    // Two graphs fill positions 0 and 1, so 2 is the first one beyond. No stored graph holds 9.0,
    // so finding it afterwards shows that the argument was not written.
    CGraphInfo untouched = two_point_graph(9.0);
    io.GetGraphInfo(untouched, 2);
    EXPECT_DOUBLE_EQ(untouched.m_GraphData.GetDPointArray(0, 0).y, 9.0);

    // Turns [3, 2] into [2, 3], so position 0 now reads 2.0.
    io.get<void (*)(int, int)>("SwapGraphDataIF")(0, 1);
    io.GetGraphInfo(back, 0);
    EXPECT_DOUBLE_EQ(back.m_GraphData.GetDPointArray(0, 0).y, 2.0);

    CTextInfo text;
    text.AddSTR("line one");
    io.get<void (*)(const CTextInfo*)>("SetTextInfoIF")(&text);
    CTextInfo textBack;
    io.get<void (*)(CTextInfo*)>("GetTextInfoIF")(&textBack);
    CString all;
    textBack.GetOutputTextAll(all);
    // The line was added without an end; the joined text closes it with a carriage return and line
    // feed.
    EXPECT_EQ(all, CString("line one\r\n"));

    EXPECT_TRUE(platform::dl::close(module));
    EXPECT_FALSE(still_loaded(library_path()));
}

TEST(IoModule, HoldsTheGraphOfAFileOpenedWithoutPlugInAndUnloadsWhenFreed) {
    IoHost host;
    host.openPath = CString((env("AXIOTUNE_IO_TEST_DATA") + "/standard.kvt").c_str());
    {
        // The document works through the host, so it lives in an inner scope and is gone before
        // the module is freed below.
        CKVTDoc doc(&host);
        platform::message_box::ScopedResponder boxes;
        doc.OpenGraphFile(0);
        ASSERT_NE(host.module, nullptr) << platform::dl::last_error();
        // Made only after the open: it copies the handle, which is null until the document has had
        // the host load the module.
        const Entries io(host.module);
        ASSERT_EQ(io.Size(), 1);

        CGraphInfo g;
        io.GetGraphInfo(g, 0);
        ASSERT_EQ(g.m_GraphData.GetPlotCount(), 2);
        ASSERT_EQ(g.m_GraphData.GetDPointArraySize(0), 3);
        // The first index is the plot and the second the point, so (0, 1) is the second point of
        // the first plot.
        EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(0, 1).x, 1.0);
        EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(0, 1).y, 2.5);
        EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(0, 2).y, -3.0);
        ASSERT_EQ(g.m_GraphData.GetDPointArraySize(1), 2);
        EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(1, 1).y, 1e6);

        // The document sees the file's graph as plot data of the module's
        // container, and a second open runs on the plug-in branch.
        EXPECT_TRUE(doc.HasAnyPlotData());
        EXPECT_EQ(io.DrawGraph()->GetGraphInfoPtr(0)->m_GraphData.GetDPointArraySize(0), 3);
        CGlobalInfo info;
        io.GetGlobalInfo(info);
        EXPECT_EQ(info.GetViewPattern()->CnvRgnNo(), 0);
        EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), host.openPath);
        EXPECT_TRUE(boxes.responder.boxes().empty());
    }
    // Freed here and not left to the destructor, which would run only after the check that
    // follows.
    host.FreePlugin();
    EXPECT_FALSE(still_loaded(library_path()));
}

// The file without its axis ranges, which the time graph sets anew when a
// file is opened.
std::string without_ranges(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        // getline drops the line end and each kept line gets one back, so a missing final line end
        // makes no difference. Both sides of a comparison have to pass through here.
        if (line.find(",(MinMax)") == std::string::npos) out += line + "\n";
    }
    return out;
}

// A time-mode file opened with no plug-in comes into the module; its waves
// go back to the temporary files, and saving gives the file again. Opened
// once more (now over the module's graph) and saved, the bytes are stable.
TEST(IoModule, TimeModeFileOpenedIntoTheModuleIsSavedAgainUnchanged) {
    IoHost host;
    const std::string golden = env("AXIOTUNE_IO_TEST_DATA") + "/time_common.kvt";
    const std::string first = (platform::fs::user_data_dir() / "first.kvt").string();
    const std::string second = (platform::fs::user_data_dir() / "second.kvt").string();
    CKVTCommonData& common = CKVTCommonData::GetInstatnce();
    // The mode sits in an instance shared by the whole process, so it is set before the open and
    // again at the end, to keep it from reaching other tests.
    common.ChangeGraphMode(0);
    {
        CKVTDoc doc(&host);
        IoHooks hooks(&doc, host);
        model::set_host_hooks(&hooks);
        platform::message_box::ScopedResponder boxes;
        host.openPath = CString(golden.c_str());
        host.savePath = CString(first.c_str());
        doc.OpenGraphFile(0);
        EXPECT_TRUE(common.IsTimeMode());
        ASSERT_NE(host.module, nullptr);
        EXPECT_EQ(Entries(host.module).Size(), 1);
        ASSERT_TRUE(doc.HasAnyPlotData());
        doc.SaveGraphFile(0, document::kSaveAs);

        // The file just saved becomes the input of the second round.
        host.openPath = CString(first.c_str());
        host.savePath = CString(second.c_str());
        // The host appends memo lines, so without this the second save would carry the memo twice.
        host.memo.RemoveAll();
        doc.OpenGraphFile(0);
        // Still one graph: the second open replaces the module's graph and does not add another.
        EXPECT_EQ(Entries(host.module).Size(), 1);
        doc.SaveGraphFile(0, document::kSaveAs);
        EXPECT_TRUE(boxes.responder.boxes().empty());
        // The hooks object ends with this scope, so its pointer is withdrawn first.
        model::set_host_hooks(nullptr);
    }
    const std::string bytes = file_bytes(first);
    // Two unreadable files would both come back empty and compare equal, so the content is checked
    // first.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(without_ranges(bytes), without_ranges(file_bytes(golden)));
    // Compared with the axis ranges included: the first round has already set them anew, so the
    // second must write the same ones.
    EXPECT_EQ(file_bytes(second), bytes);
    common.ChangeGraphMode(0);
    CQVLocalTempData::GetInstance().DeleteTempDir();
}

}  // namespace
