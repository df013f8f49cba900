// host/shell/tests/plugin_host_test.cpp
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "host/shell/menu.h"
#include "host/shell/plugin.h"
#include "platform/codec.h"
#include "platform/dynamic_library.h"
#include "shell_fixture.h"

namespace {

using shell_test::ProgramFolder;

// Drives CPlugin against plug-in files laid out in a ProgramFolder, then checks the numbering, the
// Tools menu or a started module. Indexes and command ids come from ScanPlugins, so the tests scan
// before they look up, build a menu or start by id, while a start by path needs no scan. Effects
// are also observed from outside the host: a dlopen probe tells whether a module is still mapped,
// run counts tell whether its StartIF ran, and captured stderr holds the load failures.
CString cp(const char* utf8) { return CString(platform::codec::to_cp932(utf8)); }

// The menu as text: "caption=id" items, popups as "caption{...}".
std::string describe(const shell::Menu& menu) {
    std::string out;
    for (const auto& item : menu.items()) {
        // The string is local to each recursion, so the separator starts afresh inside a popup:
        // its first item gets no leading space, and a popup without items gives "{}".
        if (!out.empty()) out += ' ';
        if (item.popup) {
            out += item.text.str() + "{" + describe(*item.popup) + "}";
        } else {
            out += item.text.str() + "=" + std::to_string(item.id);
        }
    }
    return out;
}

bool is_loaded(const std::filesystem::path& path) {
    // RTLD_NOLOAD yields a handle only if the object is already mapped, so the probe loads
    // nothing. A successful probe still adds a reference, which must be closed or the probe itself
    // would keep the module mapped.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

TEST(PluginFiles, OnlyALowerCasePinExtensionAfterANameMakesAPlugin) {
    EXPECT_TRUE(CPlugin::IsPluginFile("A.pin"));
    EXPECT_TRUE(CPlugin::IsPluginFile("a b.pin"));
    EXPECT_FALSE(CPlugin::IsPluginFile(".pin"));
    // The match is case-sensitive and covers the whole extension: .PIN fails on case, .pinx on its
    // extra letter.
    EXPECT_FALSE(CPlugin::IsPluginFile("A.PIN"));
    EXPECT_FALSE(CPlugin::IsPluginFile("A.pinx"));
    EXPECT_FALSE(CPlugin::IsPluginFile("A.dll"));
}

class PluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        program.add_plugin("Alpha.pin", "pin/Alpha.pin");
        program.add_plugin("High.pin", "pin/High.pin");
        program.add_plugin("NoLevel.pin", "pin/NoLevel.pin");
        program.add_plugin("Beta.pin", "pin/Sub/Beta.pin");
        // A second copy of Alpha under another file name gives two commands with one display name,
        // which the name lookup and the menus have to cope with.
        program.add_plugin("Alpha.pin", "pin/Sub/Twin.pin");
        // Has a plug-in's name but not its contents, so the scan gives it a number although it
        // cannot load.
        program.add_file("pin/Broken.pin", "not a shared object");
        program.add_file("pin/Upper.PIN", "");
        program.add_file("pin/readme.txt", "");
        std::filesystem::create_directories(program.path() / "pin/Empty");
    }
    // Must stay declared before plugin: members are destroyed in reverse order, so the folder
    // outlives the host that has modules from it loaded.
    ProgramFolder program;
    CPlugin plugin;
};

TEST_F(PluginHost, ScansDepthFirstInSortedOrderAndNumbersTheCommands) {
    ::testing::internal::CaptureStderr();
    // The four .pin files directly in pin take indexes 0 to 3, then Beta and Twin in Sub take 4
    // and 5. Upper.PIN, readme.txt and the Empty folder take no number.
    ASSERT_EQ(plugin.ScanPlugins(), 6);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    const char* names[] = {"Alpha", "Broken.pin", "High", "NoLevel", "Beta", "Alpha"};
    for (int n = 0; n < 6; ++n) {
        EXPECT_STREQ(plugin.GetPluginDisplayName(n), names[n]) << n;
        EXPECT_EQ(plugin.GetPluginCommandId(n), 32772u + static_cast<UINT>(n));
    }
    EXPECT_TRUE(plugin.GetPluginPath(4).view().ends_with("pin/Sub/Beta.pin"));
    // Index 6 is one past the end and gives an empty string, not a null pointer.
    EXPECT_STREQ(plugin.GetPluginDisplayName(6), "");
    // A plug-in that does not load is named by its file and reported with the loader's reason.
    EXPECT_NE(diagnostics.find("Broken.pin"), std::string::npos);
    // Shortcut lookup: letter case aside, first in scan order.
    EXPECT_EQ(plugin.GetCommandIdByName("ALPHA"), 32772);
    EXPECT_EQ(plugin.GetCommandIdByName("beta"), 32776);
    EXPECT_EQ(plugin.GetCommandIdByName("Gamma"), -1);
}

TEST_F(PluginHost, ToolsMenuShowsThePluginsOfTheUserLevelInFolders) {
    plugin.ScanPlugins();
    shell::Menu tools;
    tools.AppendItem(cp("なし"), kIdToolsNone);
    // The placeholder item vanishes once there is something to list. Hidden plug-ins keep their
    // scan numbers, hence the jump from Alpha's 32772 to Beta's 32776.
    plugin.BuildToolsMenu(tools, 1);
    // Broken (level 0), High (level 5) and NoLevel (no level entry point) have no item.
    EXPECT_EQ(describe(tools), "Alpha=32772 Empty{None=32001} Sub{Beta=32776 Alpha=32777}");

    shell::Menu expert;
    expert.AppendItem(cp("なし"), kIdToolsNone);
    // Raising the level to 5 adds High, but Broken and NoLevel stay out: level 0 means no item,
    // not an item for everybody.
    plugin.BuildToolsMenu(expert, 5);
    EXPECT_EQ(describe(expert), "Alpha=32772 Empty{None=32001} High=32774 Sub{Beta=32776 Alpha=32777}");
}

TEST_F(PluginHost, TheScanAndTheToolsMenuLoadEachPluginOnce) {
    // Made first: the first text converted loads the codec's own module.
    const CString none = cp("なし");
    const unsigned long long before = platform::dl::objects_loaded();
    plugin.ScanPlugins();
    shell::Menu tools;
    tools.AppendItem(none, kIdToolsNone);
    // The difference taken below spans both calls, so the menu has to work from the levels read
    // during the scan. Loading the five again here would make it 10.
    plugin.BuildToolsMenu(tools, 5);
    // Alpha, High, NoLevel, Beta and Twin load, each a new object as the one
    // before it was freed; Broken.pin never reaches the loader.
    EXPECT_EQ(platform::dl::objects_loaded() - before, 5u);
    EXPECT_EQ(plugin.GetPluginUserLevel(0), 1);  // Alpha
    EXPECT_EQ(plugin.GetPluginUserLevel(1), 0);  // Broken.pin
    EXPECT_EQ(plugin.GetPluginUserLevel(2), 5);  // High
    EXPECT_EQ(plugin.GetPluginUserLevel(3), 0);  // NoLevel: no level entry point
    EXPECT_EQ(plugin.GetPluginUserLevel(6), 0);  // no such plug-in
}

TEST(PluginHostEmpty, AnEmptyFolderKeepsNoneAndAppendsNone) {
    ProgramFolder program;
    CPlugin plugin;
    EXPECT_EQ(plugin.ScanPlugins(), 0);
    shell::Menu tools;
    tools.AppendItem(cp("なし"), kIdToolsNone);
    plugin.BuildToolsMenu(tools, 1);
    // With nothing to list, the placeholder keeps its id 32771, one below the first plug-in id,
    // and None follows it.
    EXPECT_EQ(describe(tools), cp("なし").str() + "=32771 None=32001");
}

TEST_F(PluginHost, KeptStartCallsTheEntryPointsUntilFreedAndPutsTheTitleBack) {
    plugin.ScanPlugins();
    std::vector<std::string> titles;
    CString title = "Axiotune";
    // Both lambdas refer to locals of this test, while plugin is a fixture member that outlives
    // them, so they may be called only until the test body returns.
    plugin.SetFrame({[&] { return title; }, [&](const CString& t) { title = t; titles.push_back(t.str()); }});

    plugin.StartPlugin(32771, &graph::global_info());  // no plug-in has this id
    EXPECT_FALSE(plugin.IsPluginLoaded());

    plugin.StartPlugin(32772, &graph::global_info());
    ASSERT_TRUE(plugin.IsPluginLoaded());
    EXPECT_EQ(shell_test::runs_of("Alpha"), 1);
    // One start writes the title twice: the plug-in's display name, then the title read
    // beforehand. The refused start of 32771 wrote nothing, or there would be more entries.
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "Axiotune"}));
    EXPECT_EQ(plugin.GetGraphInfoSize(), 2);
    EXPECT_NE(plugin.GetDrawGraphPtr(), nullptr);
    CGraphInfo graph;
    plugin.GetGraphInfo(&graph, 1);
    EXPECT_EQ(graph.m_GraphData.GetPlotCount(), 1);

    const auto path = program.path() / "pin/Alpha.pin";
    EXPECT_TRUE(is_loaded(path));
    plugin.FreePlugin();
    EXPECT_FALSE(plugin.IsPluginLoaded());
    // IsPluginLoaded reports the host's own slot; this asks the loader, and would catch a module
    // handle that was dropped without being closed.
    EXPECT_FALSE(is_loaded(path));
    EXPECT_EQ(plugin.GetGraphInfoSize(), 0);
    EXPECT_EQ(plugin.GetDrawGraphPtr(), nullptr);
}

TEST_F(PluginHost, MissingEntryPointsAreSkipped) {
    program.add_plugin("Launcher.pin", "pin/Launcher.pin");
    plugin.ScanPlugins();
    const int id = plugin.GetCommandIdByName("Launcher");
    // A failed lookup returns -1, which the cast to UINT below would turn into a huge id, so the
    // test stops here instead.
    ASSERT_GT(id, 0);
    plugin.StartPlugin(static_cast<UINT>(id), &graph::global_info());
    ASSERT_TRUE(plugin.IsPluginLoaded());
    CGraphInfo graph;
    plugin.GetGraphInfo(&graph, 0);
    // The calls without a result have no expectation of their own: returning at all is the check,
    // since a call through a missing entry point would crash the test.
    plugin.SetGraphInfo(&graph, 0);
    plugin.RedrawText();
    plugin.ClearTextData();
    plugin.SwapGraphData(0, 1);
    EXPECT_EQ(plugin.RedrawGraph(), 0);
    EXPECT_EQ(plugin.GetGraphInfoSize(), 0);
    EXPECT_EQ(plugin.GetDrawGraphPtr(), nullptr);
}

TEST_F(PluginHost, RunOnceFreesItsModuleAndLeavesTheKeptOne) {
    plugin.ScanPlugins();
    plugin.StartPlugin(32772, &graph::global_info());
    const HMODULE kept = plugin.GetModule();
    plugin.RunPluginOnce(32776);  // Beta
    EXPECT_EQ(shell_test::runs_of("Beta"), 1);
    // The one-time run must not pass through the kept slot, so the handle taken before it has to
    // be unchanged afterwards.
    EXPECT_EQ(plugin.GetModule(), kept);
    EXPECT_FALSE(is_loaded(program.path() / "pin/Sub/Beta.pin"));
}

TEST_F(PluginHost, PathStartIsRelativeToTheProgramFolderNeverTheCurrentOne) {
    program.add_plugin("Measure.pin", "pin_Measure/Measure.pin");
    // A decoy at the same relative path from the current folder.
    const auto elsewhere = shell_test::scratch_dir() / "elsewhere";
    std::filesystem::create_directories(elsewhere / "pin_Measure");
    // The decoy is Alpha under Measure's file name. Its run counter name is compiled in, so
    // resolving against the current folder would show up as a run of Alpha.
    std::filesystem::copy_file(shell_test::built_plugin("Alpha.pin"), elsewhere / "pin_Measure/Measure.pin");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);

    plugin.StartPluginByPath(".\\pin_Measure\\Measure.pin", &graph::global_info());
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(before);

    EXPECT_TRUE(plugin.IsPluginLoaded());
    EXPECT_EQ(shell_test::runs_of("Measure"), 1);
    EXPECT_EQ(shell_test::runs_of("Alpha"), 0);
}

TEST_F(PluginHost, APathThatDoesNotLoadLeavesTheSlotEmptyAndSaysWhy) {
    ::testing::internal::CaptureStderr();
    plugin.StartPluginByPath("./pin/Broken.pin", &graph::global_info());
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(plugin.IsPluginLoaded());
    EXPECT_NE(diagnostics.find("Broken.pin"), std::string::npos);
}

}  // namespace
