// A plug-in built on the framework, loaded as the host loads one: its entry
// points, its start sequence with and without the NC interface library, and
// its unloading.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "graph/draw_graph.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "platform/dynamic_library.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/file_dialog.h"
#include "viewer_capture.h"

namespace {

// Loads built plug-ins as shared libraries, looks up their exported functions by name and calls
// them as a host would. What StartIF did is judged by its return value, by the runmodal.txt the
// plug-in leaves in the user data directory, and by the log lines ViewerCapture receives. The
// program directory override decides whether the NC interface library is found, so it is set
// before StartIF. A ViewerCapture has to exist before the plug-in is loaded, or it receives
// nothing.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const char* path = TEST_PLUGIN) : m_handle(platform::dl::open(path)) {}
    ~LoadedPlugin() {
        // The handle is null after a failed load or an earlier unload(), and there is then nothing
        // to close.
        if (m_handle != nullptr) platform::dl::close(m_handle);
    }
    // Two copies would close the same handle twice.
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;
    bool loaded() const { return m_handle != nullptr; }
    template <typename Fn>
    Fn entry(const char* name) const {
        // The cast takes the caller's word for the signature, so Fn must match the exported
        // function exactly. A name that is not exported gives null.
        return reinterpret_cast<Fn>(platform::dl::symbol(m_handle, name));
    }
    void unload() {
        platform::dl::close(m_handle);
        // Keeps the destructor from closing the library a second time.
        m_handle = nullptr;
    }

private:
    void* m_handle;
};

// Gives an empty string when the file does not exist, so a plug-in that never ran its wizard fails
// a comparison and does not throw.
std::string run_notes() {
    std::ifstream in(platform::fs::user_data_dir() / "runmodal.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Plugin : public ::testing::Test {
protected:
    // Each start adds its lines to the file, so notes left by an earlier test would be read as
    // this one's.
    void SetUp() override { std::filesystem::remove(platform::fs::user_data_dir() / "runmodal.txt"); }
    void TearDown() override { platform::fs::set_program_dir_override({}); }
};

TEST_F(Plugin, ExportsExactlyTheSixteenEntryPoints) {
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.loaded()) << platform::dl::last_error();
    for (const char* name : {"GetPluginNameIF", "StartIF", "GetGlobalInfoIF", "SetGlobalInfoIF", "GetGraphInfoIF",
                             "SetGraphInfoIF", "GetTextInfoIF", "SetTextInfoIF", "RedrawGraphIF", "RedrawTextIF",
                             "ClearGraphIF", "ClearTextDataIF", "SwapGraphDataIF", "GetGraphInfoSizeIF",
                             "GetUserLevelIF", "GetDrawGraphPtrIF"}) {
        EXPECT_NE(plugin.entry<void (*)()>(name), nullptr) << name;
    }
    // The mangled name of framework::Kvtif(): the framework linked into the plug-in must stay
    // hidden from the host.
    EXPECT_EQ(plugin.entry<void (*)()>("_ZN9framework6KvtifEv"), nullptr);
    EXPECT_EQ(plugin.entry<int (*)()>("GetUserLevelIF")(), 1);
}

TEST_F(Plugin, GivesItsNameCutOnACharacterBoundary) {
    LoadedPlugin plugin;
    auto name = plugin.entry<int (*)(char*, int)>("GetPluginNameIF");
    char buffer[260];
    const std::string full = "\x88\xca\x92\x75\xd9\xb0\xcc\xdf\xb9\xde\xb2\xdd\x92\xb2\x90\xae";  // CP932
    // The length returned leaves out the terminating null: 16 bytes here.
    EXPECT_EQ(name(buffer, 260), static_cast<int>(full.size()));
    EXPECT_EQ(std::string(buffer), full);
    // Four bytes leave three for text beside the terminating null. The first character takes two,
    // and the second, also two bytes long, would need a fifth byte.
    EXPECT_EQ(name(buffer, 4), 2);  // "位" only: the next character would not fit
    EXPECT_EQ(std::string(buffer), full.substr(0, 2));
}

TEST_F(Plugin, WorksOnItsGraphContainerAndLeavesAGraphBeyondTheRegionsUntouched) {
    LoadedPlugin plugin;
    auto graphs = plugin.entry<CDrawGraph* (*)()>("GetDrawGraphPtrIF")();
    ASSERT_NE(graphs, nullptr);
    CGraphInfo region;
    region.m_AxisX.SetMaxValue(77.0);
    plugin.entry<void (*)(const CGraphInfo*, int)>("SetGraphInfoIF")(&region, 0);
    EXPECT_EQ(plugin.entry<int (*)()>("GetGraphInfoSizeIF")(), 1);

    CGraphInfo out;
    // A marker value: the container has one region, so asking for position 3 must leave the 5.0 as
    // it is.
    out.m_AxisX.SetMaxValue(5.0);
    plugin.entry<void (*)(CGraphInfo*, int)>("GetGraphInfoIF")(&out, 3);
    EXPECT_DOUBLE_EQ(out.m_AxisX.GetMaxValue(), 5.0);
    plugin.entry<void (*)(CGraphInfo*, int)>("GetGraphInfoIF")(&out, 0);
    EXPECT_DOUBLE_EQ(out.m_AxisX.GetMaxValue(), 77.0);
    // A negative position is refused inside the plug-in, not thrown at the host.
    plugin.entry<void (*)(CGraphInfo*, int)>("GetGraphInfoIF")(&out, -1);
}

TEST_F(Plugin, StartRunsTheWizardWithoutTheLibraryAndLogsTheFailedLoadAndUnload) {
    // This directory holds no interface library, so the load fails, yet the wizard still runs and
    // shows its header.
    platform::fs::set_program_dir_override(platform::fs::user_data_dir());
    pftest::ViewerCapture viewer;
    LoadedPlugin plugin;
    EXPECT_EQ(plugin.entry<int (*)()>("StartIF")(), -1);  // what the unload of no library gives
    EXPECT_EQ(run_notes(), "loaded=0 ready=0 header=1\n");
    // The whole list is compared, which also shows that the unload is attempted and logged after a
    // failed load.
    EXPECT_EQ(viewer.lines(),
              (std::vector<std::string>{
                  "CKVTIF::Load()", "KVTIF.dll not exist. CKVTIF::Open() was not succeeded(-1).",
                  "CKVTIF::Unload( 7 )", "CKVTIF::Unload( 7 ) was not succeeded. Because KVTIF.dll wsa not loaded."}));
}

TEST_F(Plugin, StartOpensTheLinkForTheWizardAndClosesItAfterwards) {
    platform::fs::set_program_dir_override(FULL_KVTIF_DIR);
    pftest::ViewerCapture viewer;
    LoadedPlugin plugin;
    EXPECT_EQ(plugin.entry<int (*)()>("StartIF")(), 0);
    // The second run must log the same closing lines as the first, which the count of 2 below
    // checks.
    plugin.entry<int (*)()>("StartIF")();  // the host may start it again
    EXPECT_EQ(run_notes(), "loaded=1 ready=1 header=1\nloaded=1 ready=1 header=1\n");
    const auto lines = viewer.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CKVTIF::KvtNcIfQuit() was succeeded."), 2);
    EXPECT_EQ(lines.back(), "CKVTIF::Unload( 7 ) was succeeded.");
    // RTLD_NOLOAD gives a handle only for a library already in the process, so null shows that the
    // interface library was really released while the plug-in itself is still loaded.
    EXPECT_EQ(::dlopen(FULL_KVTIF_DIR "/libKVTIF.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(Plugin, ADialogPluginStartsWithoutOpeningTheLinkAndShowsItsDialog) {
    platform::fs::set_program_dir_override(FULL_KVTIF_DIR);
    pftest::ViewerCapture viewer;
    LoadedPlugin plugin(DIALOG_PLUGIN);
    ASSERT_TRUE(plugin.loaded()) << platform::dl::last_error();
    platform::uikit::Driver driver;
    std::string caption;
    // The handler is set before StartIF, because the dialog opens and closes inside that call. The
    // caption is copied out while the dialog exists.
    driver.on_modal(CFileDialog::kTemplate, [&caption](platform::uikit::Driver& d) {
        caption = platform::codec::to_utf8(d.top()->GetWindowText().view());
        EXPECT_EQ(d.target()->Controls().GetItemText(CFileDialog::kFileType, 0), "Program(*.eia)");
        // Typed without an extension; the notes below show that the dialog added .eia.
        EXPECT_TRUE(d.set_text(CFileDialog::kFileName, "probe"));
        EXPECT_TRUE(d.click(IDOK));
    });
    EXPECT_EQ(plugin.entry<int (*)()>("StartIF")(), 0);
    EXPECT_EQ(driver.modal_log(), std::vector<UINT>{CFileDialog::kTemplate});
    EXPECT_EQ(caption, "開く");
    EXPECT_EQ(run_notes(), "loaded=1 ready=0 header=0\ndialog=1 file=probe.eia\n");
    // The library was loaded and freed, never asked to open or close a link.
    EXPECT_EQ(viewer.lines(), (std::vector<std::string>{"CKVTIF::Load()", "CKVTIF::Load() was succeeded.",
                                                         "CKVTIF::Unload( 1 )", "CKVTIF::Unload( 1 ) was succeeded."}));
}

TEST_F(Plugin, AViewerStartedAfterTheLoadIsNeverSent) {
    platform::fs::set_program_dir_override(platform::fs::user_data_dir());
    // The plug-in is loaded before the viewer exists, the reverse of the other tests. StartIF does
    // not look for a viewer again, so its log lines go nowhere.
    LoadedPlugin plugin;
    pftest::ViewerCapture viewer;
    plugin.entry<int (*)()>("StartIF")();
    EXPECT_TRUE(viewer.records.empty());
}

TEST_F(Plugin, UnloadsCompletely) {
    LoadedPlugin plugin;
    // Started first, so that the check covers a plug-in that has done its work and not merely one
    // that was loaded.
    plugin.entry<int (*)()>("StartIF")();
    plugin.unload();
    EXPECT_EQ(::dlopen(TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
