// The document: command enable rules, tool modes, the graph-pick prompt, the
// plug-in start flows, open and save, and the cursor read-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <initializer_list>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "commfunc/file_ctrl.h"
#include "host/model/common_data.h"
#include "host/model/document/document_hooks.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/document/tests/test_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/host_hooks.h"
#include "host/model/local_temp_data.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace {

using platform::message_box::ScopedResponder;

// A plug-in host with one graph container, scripted results and records of
// what the document asked.
class FakeHost : public document::DocHost {
public:
    bool IsPluginLoaded() override { return loaded; }
    int GetGraphInfoSize() override { return static_cast<int>(graphs.size()); }
    void GetGraphInfo(CGraphInfo& graph, int n) override {
        if (n >= 0 && n < GetGraphInfoSize()) {
            graph = graphs[n];
        }
    }
    void SetGraphInfo(CGraphInfo& graph, int n) override {
        if (n >= GetGraphInfoSize()) {
            graphs.resize(n + 1);
        }
        graphs[n] = graph;
        ++pushes;
    }
    CGraphInfo* GetPluginGraphInfoPtr(int n) override {
        return loaded && n >= 0 && n < GetGraphInfoSize() ? &graphs[n] : nullptr;
    }
    void GetGlobalInfo(CGlobalInfo& info) override { info.SetViewPattern(rows, columns); }
    void StartPlugin(UINT id, CGlobalInfo&) override {
        lastStarted = id;
        loaded = true;
        graphs = offered;
        ++starts;
    }
    void StartPluginByPath(const CString&, CGlobalInfo&) override {
        loaded = true;
        graphs = offered;
        ++starts;
        if (cancelMeasurement != nullptr) {
            cancelMeasurement->SetMeasurementCanceled();
        }
    }
    void RunPluginOnce(UINT id) override {
        ++runsOnce;
        ranOnce = id;
    }
    void FreePlugin() override {
        if (loaded) {
            ++frees;
        }
        loaded = false;
        graphs.clear();
    }
    bool LoadIOLibrary() override {
        loaded = ioAvailable;
        return ioAvailable;
    }
    void SetRestartTimer() override { ++timers; }
    void KillRestartTimer() override { --timers; }
    void SetPromptItems(const CArray<document::SMenuItemInfo, const document::SMenuItemInfo&>&
                            items) override {
        promptItems = static_cast<int>(items.GetSize());
    }
    bool AskOpenPath(CString& path) override {
        path = openPath;
        return !openPath.IsEmpty();
    }
    bool AskSavePath(int, const CString&, const CString&, document::SaveChoice& choice) override {
        choice = save;
        ++saveDialogs;
        return !save.path.IsEmpty();
    }
    bool AskReadPlot(CString& path, int& mode) override {
        path = openPath;
        mode = readMode;
        return !openPath.IsEmpty();
    }
    // The memo as the memo view keeps it: the program's lines are marked as
    // they are added, and the user's are what a save takes.
    void GetMemoLines(int, CStringArray& lines) override {
        for (INT_PTR i = 0; i < memo.GetSize(); ++i) {
            const bool added = i < static_cast<INT_PTR>(programLine.size()) && programLine[i];
            if (!added) lines.Add(memo[i]);
        }
    }
    bool IsMemoEmpty() override { return memo.GetSize() == 0; }
    void AppendMemoLines(const CStringArray& lines, int programLines) override {
        programLine.resize(static_cast<std::size_t>(memo.GetSize()), false);
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) programLine.push_back(i < programLines);
        memo.Append(lines);
    }
    int SelectPlot(const CGraphInfo&, int) override {
        ++selects;
        return selectAnswer;
    }
    bool HasTextView() override { return true; }
    void UpdateAllViews() override { ++viewUpdates; }
    CString GetMemoText() override { return memoText; }
    void SetClipboardText(const CString& text) override { clipboard = text; }
    void GetTextInfo(CTextInfo& text) override { text = pluginText; }
    void SetTextInfo(const CTextInfo& text) override {
        handedText = text;
        ++textHands;
    }
    void GetShortcutNames(CStringArray& names) override { names.Copy(shortcuts); }
    int GetCommandIdByName(const CString& name) override {
        return name == CString("SpeedGain") ? 32775 : -1;
    }
    void BeginWaitCursor() override { ++waitCursors; }
    void EndWaitCursor() override { --waitCursors; }

    bool loaded = false;
    bool ioAvailable = true;
    std::vector<CGraphInfo> graphs;
    std::vector<CGraphInfo> offered;
    int rows = 1;
    int columns = 1;
    int pushes = 0;
    int starts = 0;
    int runsOnce = 0;
    UINT ranOnce = 0;
    int frees = 0;
    int timers = 0;
    int viewUpdates = 0;
    int promptItems = 0;
    int saveDialogs = 0;
    int readMode = 0;
    CString openPath;
    document::SaveChoice save;
    CStringArray memo;
    std::vector<bool> programLine;  // parallel to memo, as far as the program added lines
    CKVTDoc* cancelMeasurement = nullptr;
    int selects = 0;
    int selectAnswer = 0;
    CString memoText;
    CString clipboard;
    CTextInfo pluginText;
    CTextInfo handedText;
    int textHands = 0;
    CStringArray shortcuts;
    UINT lastStarted = 0;
    int waitCursors = 0;  // begun and not yet ended
};

CGraphInfo plotted(int points = 3, int type = graph::kGraphStandard) {
    CGraphInfo g;
    g.m_iGraphType = type;
    g.m_GraphData.MakePlotData(1);
    for (int i = 0; i < points; ++i) {
        g.m_GraphData.AddDPointArray(0, tagDPOINT{double(i), double(i * i)});
    }
    g.m_AxisX.SetMinValue(0.0);
    g.m_AxisX.SetMaxValue(points);
    g.m_AxisY.SetMinValue(-1.0);
    g.m_AxisY.SetMaxValue(10.0);
    return g;
}

std::string scratch(const std::string& name) {
    return std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/" + name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Document : public ::testing::Test {
protected:
    void SetUp() override { CKVTCommonData::GetInstatnce().ChangeGraphMode(0); }
    void TearDown() override { CKVTCommonData::GetInstatnce().ChangeGraphMode(0); }

    void Start(std::vector<CGraphInfo> offered, int rows = 1, int columns = 1) {
        host.offered = std::move(offered);
        host.rows = rows;
        host.columns = columns;
        doc.StartPluginIntoDocument(32772);
    }

    // Saves graph 0 as a document file of that name in the scratch folder.
    void SaveGraphZeroAs(const char* name) {
        host.save.path = scratch(name).c_str();
        host.save.extension = "kvt";
        doc.SetPreselectedGraph(0);
        doc.OnFileSaveAs();
    }

    // Two graphs side by side, the memo the user wrote, and the save dialog
    // answered with a document file of that name, graph and memo; its path.
    std::string StartWithMemo(const char* name, std::initializer_list<const char*> memo) {
        Start({plotted(3), plotted(3)}, 1, 2);
        const std::string path = scratch(name);
        host.save.path = path.c_str();
        host.save.extension = "kvt";
        host.save.memoMode = 1;
        for (const char* line : memo) host.memo.Add(line);
        return path;
    }

    FakeHost host;
    CKVTDoc doc{&host};
};

struct EnableCase {
    const char* name;
    UINT id;
    DWORD tools;
    bool loaded;
    bool timeMode;
    int page;
    bool enabled;
    bool checked;
};

class CommandRules : public Document, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(CommandRules, EnableAndCheckFollowTheToolModesAndTheData) {
    const EnableCase& c = GetParam();
    Start({plotted(), plotted()}, 2, 1);
    if (!c.loaded) {
        host.loaded = false;
    }
    CKVTCommonData::GetInstatnce().ChangeGraphMode(c.timeMode ? 1 : 0);
    CKVTCommonData::GetInstatnce().SetActiveGraphViewPages(c.page);
    doc.ClearToolMode(0xFFFFFFFF);
    for (DWORD bit = 1; bit <= 256; bit <<= 1) {
        if ((c.tools & bit) != 0) {
            doc.SetToolMode(bit);
        }
    }
    ASSERT_EQ(doc.GetToolMode(), c.tools) << c.name;
    const document::CommandState state = doc.GetCommandState(c.id);
    EXPECT_EQ(state.enabled, c.enabled) << c.name;
    EXPECT_EQ(state.checked, c.checked) << c.name;
    CKVTCommonData::GetInstatnce().SetActiveGraphViewPages(1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandRules,
    ::testing::Values(
        EnableCase{"OpenIdle", 57601, 0, true, false, 1, true, false},
        EnableCase{"OpenWithoutPlugin", 57601, 0, false, false, 1, true, false},
        EnableCase{"OpenWhileSearching", 57601, 2, true, false, 1, false, false},
        EnableCase{"SaveAsIdle", 57604, 0, true, false, 1, true, false},
        EnableCase{"SaveAsWhileDragging", 57604, 4, true, false, 1, false, false},
        EnableCase{"SaveAsWithoutPlugin", 57604, 0, false, false, 1, false, false},
        EnableCase{"ZoomOn", 35085, 1, true, false, 1, true, true},
        EnableCase{"ZoomAndSearchTogether", 35085, 3, true, false, 1, true, true},
        EnableCase{"SearchDuringMultiSearch", 35086, 16, true, false, 1, false, false},
        EnableCase{"DragWhileZooming", 35105, 1, true, false, 1, false, false},
        EnableCase{"DragOn", 35105, 4, true, false, 1, true, true},
        EnableCase{"DeleteGraphInXY", 35110, 0, true, false, 1, true, false},
        EnableCase{"DeleteGraphInTime", 35110, 0, true, true, 1, false, false},
        EnableCase{"MultiSearchTwoPlottedInFirstColumn", 35126, 0, true, false, 1, true, false},
        EnableCase{"RemeasureNever", 35144, 0, true, true, 1, false, false},
        EnableCase{"DroopAlways", 35130, 0, false, false, 1, true, false},
        EnableCase{"NextPageFromPage1", 35146, 0, true, true, 1, true, false},
        EnableCase{"NoNextPageFromPage4", 35146, 0, true, true, 4, false, false},
        EnableCase{"NoPreviousPageFromPage1", 35147, 0, true, true, 1, false, false},
        EnableCase{"CursorShownIsChecked", 35133, 128, true, true, 1, true, true},
        EnableCase{"SaveBetweenCursorsNeedsTheCursor", 35136, 0, true, true, 1, false, false},
        EnableCase{"SaveBetweenCursorsWithCursor", 35136, 128, true, true, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Document, MultiSearchNeedsTwoPlottedGraphsInTheFirstColumn) {
    Start({plotted(), CGraphInfo(), plotted()}, 2, 2);
    // Regions 0 and 2 make the first column of two rows and two columns.
    EXPECT_TRUE(doc.HasPlottedGraphsOnPage(0, 2));
    EXPECT_FALSE(doc.HasPlottedGraphsOnPage(1, 1));
    EXPECT_FALSE(doc.HasPlottedGraphsOnPage(2, 1));
    host.graphs[2] = CGraphInfo();
    EXPECT_FALSE(doc.GetCommandState(35126).enabled);
}

struct ToolCase {
    std::vector<DWORD> before;  // set in this order
    DWORD set;
    DWORD after;
};

TEST_F(Document, ToolModesExcludeEachOther) {
    Start({plotted()});
    const ToolCase cases[] = {
        {{1, 2, 16}, 128, 128},  // the cursor turns zoom, search and multi search off
        {{4}, 128, 128},         // and drag
        {{1, 2, 16}, 4, 4},      // drag turns zoom, search and multi search off
        {{128}, 4, 4},           // and the cursor
        {{4}, 1, 1},             // zoom turns drag off
        {{128}, 2, 2},           // search turns the cursor off
        {{1}, 2, 1 | 2},         // zoom and search may be on together
        {{4}, 16, 16},
        {{}, 8, 8},
    };
    for (const ToolCase& c : cases) {
        doc.ClearToolMode(0xFFFFFFFF);
        for (DWORD bit : c.before) {
            doc.SetToolMode(bit);
        }
        doc.SetToolMode(c.set);
        EXPECT_EQ(doc.GetToolMode(), c.after) << c.set;
    }
}

TEST_F(Document, PluginWithFewerGraphsThanRegionsIsPaddedWithDefaultGraphs) {
    Start({plotted()}, 2, 2);
    EXPECT_EQ(doc.GetGraphCount(), 4);
    EXPECT_EQ(doc.GetAxisSetCount(), 4);
    EXPECT_EQ(host.graphs.size(), 4u);
    EXPECT_EQ(doc.GetInitialAxisSet(0).m_bValid, 1);
    EXPECT_DOUBLE_EQ(doc.GetInitialAxisSet(0).m_AxisX.GetMaxValue(), 3.0);
    EXPECT_EQ(doc.GetGraph(3).m_GraphData.GetPlotCount(), 0);
}

// The plug-in's text may change after it last drew it (its results marked
// once the parameters went back): once it has returned, the views are drawn
// again, from a launcher's start as from a menu's.
TEST_F(Document, TheViewsAreDrawnAgainOnceThePluginHasReturned) {
    host.offered = {plotted()};
    doc.StartPluginIntoDocument(32772);
    EXPECT_EQ(host.viewUpdates, 1);
    doc.StartPluginFromPath("/pin_Measure/AmpSample.pin");
    EXPECT_EQ(host.viewUpdates, 2);
}

TEST_F(Document, CancelledMeasurementFreesThePluginAndTheNextStartOnlyRunsIt) {
    host.offered = {plotted()};
    host.cancelMeasurement = &doc;
    doc.StartPluginFromPath("/pin_Measure/AmpSample.pin");
    EXPECT_EQ(doc.GetGraphCount(), 1);  // what the plug-in offered was taken
    EXPECT_EQ(host.frees, 1);
    EXPECT_EQ(doc.GetResultsFlag(), 0);
    EXPECT_EQ(host.timers, 1);

    doc.StartPluginIntoDocument(32772);
    EXPECT_EQ(host.runsOnce, 1);
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(doc.GetGraphCount(), 1);  // neither cleared nor filled
    EXPECT_EQ(doc.GetResultsFlag(), 1);
}

// After a cancelled measurement the launcher comes back on a timer; a plug-in
// chosen before it does starts as chosen, with its results, and the timer
// goes, so that no launcher opens over it or after it. The launcher chosen
// meanwhile runs once, as the restart would run it, and once only.
TEST_F(Document, APluginChosenBeforeTheLauncherComesBackStartsAsChosen) {
    constexpr UINT kLauncher = 32780, kBodeScan = 32773;
    host.offered = {plotted()};
    doc.OnPluginCommand(kLauncher);
    host.cancelMeasurement = &doc;
    for (const UINT chosen : {kBodeScan, kLauncher}) {
        SCOPED_TRACE(chosen);
        doc.OnPluginCommand(kLauncher);  // the launcher the measurement came from
        doc.StartPluginFromPath("/pin_Measure/AmpSample.pin");
        ASSERT_EQ(host.timers, 1);
        const int starts = host.starts, runs = host.runsOnce;
        doc.OnPluginCommand(chosen);
        EXPECT_EQ(host.timers, 0) << "the restart is not pending any more";
        if (chosen == kBodeScan) {
            EXPECT_EQ(host.starts, starts + 1);
            EXPECT_EQ(host.lastStarted, kBodeScan);
            EXPECT_EQ(host.runsOnce, runs);
            EXPECT_EQ(doc.GetGraphCount(), 1) << "its results taken";
        } else {
            EXPECT_EQ(host.starts, starts);
            EXPECT_EQ(host.runsOnce, runs + 1);
            EXPECT_EQ(host.ranOnce, kLauncher);
        }
        EXPECT_EQ(doc.GetResultsFlag(), 1);
        host.cancelMeasurement = &doc;
    }
}

// A menu opened before the launcher comes back: it does not come back, and
// the next start is a start as any other.
TEST_F(Document, ARestartDroppedLeavesTheNextStartAsAnyOther) {
    constexpr UINT kLauncher = 32780;
    doc.OnPluginCommand(kLauncher);
    host.cancelMeasurement = &doc;
    doc.StartPluginFromPath("/pin_Measure/AmpSample.pin");
    ASSERT_EQ(host.timers, 1);
    doc.DropPendingRestart();
    EXPECT_EQ(host.timers, 0);
    EXPECT_EQ(doc.GetResultsFlag(), 1);
    const int starts = host.starts;
    doc.OnPluginCommand(kLauncher);
    EXPECT_EQ(host.starts, starts + 1);
    EXPECT_EQ(host.runsOnce, 0);
}

TEST_F(Document, PromptDoesNotStartWithoutPluginAndCancelRunsNothing) {
    EXPECT_EQ(doc.BeginGraphSelection(document::kPromptSaveAs, document::kPromptFrameColour), 0);
    EXPECT_EQ(doc.GetPendingPrompt(), -1);

    Start({plotted()});
    host.save.path = scratch("never.kvt").c_str();
    host.save.extension = "kvt";
    doc.OnFileSaveAs();
    EXPECT_EQ(doc.GetPromptState(), document::kPromptRunning);
    EXPECT_EQ(host.promptItems, 2);
    doc.SetPreselectedGraph(0);
    doc.OnMainMenuOpened();
    EXPECT_EQ(doc.GetPromptState(), document::kPromptIdle);
    EXPECT_EQ(doc.GetPendingPrompt(), -1);
    EXPECT_EQ(host.promptItems, 0);
    EXPECT_EQ(host.saveDialogs, 0);
    doc.OnFileSaveAs();  // the preselection went with the menu: a prompt again
    EXPECT_EQ(doc.GetPromptState(), document::kPromptRunning);
}

TEST_F(Document, DecidedPromptSavesTheHighlightedGraphAndReplacesTheOldFile) {
    Start({plotted(), plotted(5)}, 1, 2);
    const std::string path = scratch("graph.kvt");
    std::ofstream(path) << "old";
    host.save.path = path.c_str();
    host.save.extension = "kvt";
    host.save.memoMode = 1;
    host.memo.Add("note");
    doc.OnFileSaveAs();
    doc.SetHighlightedGraph(1);
    doc.DecidePrompt(document::kPromptDecided);
    const std::string saved = slurp(path);
    EXPECT_EQ(saved.rfind("[GraphInfo],0,", 0), 0u);
    EXPECT_NE(saved.find("4.000000000000e+000,1.600000000000e+001\r\n[PlotEnd]"),
              std::string::npos);
    EXPECT_NE(saved.find("[MemoInfo], 1\r\nnote\r\n[PlotType], 0\r\n"), std::string::npos);
    EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), CString(path.c_str()));
}

TEST_F(Document, FailedSaveLeavesTheOldFileAndSays) {
    Start({plotted()});
    const std::string path = scratch("graph.csv");
    std::ofstream(path) << "old";
    host.save.path = path.c_str();
    host.save.extension = "csv";
    ScopedResponder boxes;
    // A file size limit stands in for a full disk.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    doc.SetPreselectedGraph(0);
    doc.OnFileSaveAs();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(slurp(path), "old");
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(boxes.responder.boxes()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
}

// A document the user made read-only is kept, whichever of the save commands
// or the two files it is; a writable one beside it is still written.
TEST_F(Document, ReadOnlyFileIsNotReplacedAndTheSaveSaysSo) {
    struct Case {
        const char* name;
        int filterIndex;
        bool overwrite;
    } cases[] = {{"locked.kvt", 1, false}, {"locked_again.kvt", 1, true}, {"locked_pair.kvt", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({plotted()});
        const std::string path = scratch(c.name);
        std::filesystem::remove(path);
        std::ofstream(path) << "kept";
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
        const std::string csv = path.substr(0, path.size() - 3) + "csv";
        std::filesystem::remove(csv);
        host.save.path = path.c_str();
        host.save.extension = "kvt";
        host.save.filterIndex = c.filterIndex;
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileSaveAs();
        if (c.overwrite) {
            // The file path is the locked file's now: the overwrite save asks nothing.
            doc.SetPreselectedGraph(0);
            doc.OnFileSave();
        }
        EXPECT_EQ(slurp(path), "kept");
        ASSERT_EQ(boxes.responder.boxes().size(), c.overwrite ? 2u : 1u);
        EXPECT_EQ(boxes.responder.boxes()[0].text, platform::codec::to_cp932("ファイルの読み書きに失敗しました。"));
        EXPECT_EQ(boxes.responder.boxes()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(std::filesystem::exists(csv), c.filterIndex == 3);
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
}

TEST_F(Document, BothFilesFilterWritesTheDocumentAndTheCsv) {
    Start({plotted(2)});
    host.save.path = scratch("pair.xyz").c_str();
    host.save.filterIndex = 3;
    doc.SetPreselectedGraph(0);
    doc.OnFileSaveAs();
    EXPECT_EQ(slurp(scratch("pair.csv")),
              "0.000000000000e+000,0.000000000000e+000\r\n"
              "1.000000000000e+000,1.000000000000e+000\r\n");
    EXPECT_NE(slurp(scratch("pair.kvt")).find("[PlotType], 0\r\n"), std::string::npos);
}

TEST_F(Document, SavingIsRefusedForAGraphWithoutPlotData) {
    Start({plotted(), CGraphInfo()}, 1, 2);
    host.save.path = scratch("empty.kvt").c_str();
    doc.SaveGraphFile(1, document::kSaveAs);
    EXPECT_EQ(host.saveDialogs, 0);
    EXPECT_EQ(doc.GetPendingPrompt(), -1);
}

TEST_F(Document, DamagedFileLeavesTheOpenDocumentAsItWas) {
    Start({plotted(4)});
    CKVTCommonData::GetInstatnce().SetFilePath("previous.kvt");
    const std::string path = scratch("damaged.kvt");
    std::ofstream(path, std::ios::binary) << "[KVTFileTimeVersion],100\r\n[GraphInfo],0,x\r\n";
    host.openPath = path.c_str();
    ScopedResponder boxes;
    doc.SetPreselectedGraph(0);
    doc.OnFileOpen();
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(boxes.responder.boxes()[0].text, "File is wrong!");
    EXPECT_TRUE(CKVTCommonData::GetInstatnce().IsXYMode());
    EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), CString("previous.kvt"));
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 4);
}

// A document cut short (inside its plot table, inside an axis, one byte
// before its memo) is refused as a whole and the open document stays.
TEST_F(Document, CutFileIsRefusedAndLeavesTheOpenDocumentAsItWas) {
    const std::string whole = document::testing::read_data_file("standard.kvt");
    const std::size_t memoAt = whole.find("[MemoInfo]");
    ASSERT_NE(memoAt, std::string::npos);
    const std::size_t yAxisAt = whole.rfind("[AxisInfo]");
    for (const std::size_t cut : {std::size_t{233}, yAxisAt + 20, memoAt - 1}) {
        SCOPED_TRACE(cut);
        Start({plotted(4)});
        CKVTCommonData::GetInstatnce().SetFilePath("previous.kvt");
        const std::string path = scratch("cut.kvt");
        std::ofstream(path, std::ios::binary) << whole.substr(0, cut);
        host.openPath = path.c_str();
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        ASSERT_FALSE(boxes.responder.boxes().empty());
        EXPECT_EQ(boxes.responder.boxes().back().text, "File is wrong!");
        EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), CString("previous.kvt"));
        ASSERT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 1);
        EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 4);
    }
}

// A document whose last line lost its line end (CR LF) on the way, as some
// copies and editors leave a file, opens whole: its graph, its memo and its
// graph kind. Saved again under its name it is written whole, and the saved
// file opens to the same graph.
TEST_F(Document, DocumentWithoutItsLastLineEndOpensWholeAndSavesWhole) {
    const std::string whole = document::testing::read_data_file("standard.kvt");
    ASSERT_EQ(whole.substr(whole.size() - 15), "[PlotType], 1\r\n");
    const std::string path = scratch("no_last_line_end.kvt");
    std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() - 2);
    const CString second("second, with a comma");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "opened" : "saved and opened again");
        Start({plotted(4)});
        host.memo.RemoveAll();
        host.programLine.clear();
        host.openPath = path.c_str();
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        EXPECT_TRUE(boxes.responder.boxes().empty());
        EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), CString(path.c_str()));
        const CGraphInfo& g = doc.GetGraph(0);
        EXPECT_EQ(g.m_iGraphKind, 1);
        EXPECT_EQ(g.m_iFftCycle, 8);
        ASSERT_EQ(g.m_GraphData.GetPlotCount(), 2);
        ASSERT_EQ(g.m_GraphData.GetDPointArraySize(0), 3);
        EXPECT_EQ(g.m_GraphData.GetDPointArraySize(1), 2);
        EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(0, 2).y, -3.0);
        EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(1, 1).y, 1.0e6);
        // The graph's banner, then the file's three memo lines.
        ASSERT_EQ(host.memo.GetSize(), 4);
        EXPECT_EQ(host.memo[2], CString());
        EXPECT_EQ(host.memo[3], second);

        doc.SetPreselectedGraph(0);
        doc.OnFileSave();  // Ctrl+S: under the name it was opened from
        const std::string saved = slurp(path);
        EXPECT_EQ(saved.substr(saved.size() - 15), "[PlotType], 1\r\n");
        EXPECT_NE(saved.find("[MemoInfo], 3\r\n"), std::string::npos);
        EXPECT_NE(saved.find("\r\n\r\nsecond, with a comma\r\n[PlotType]"), std::string::npos);
    }
}

// A velocity-loop tuning's gain graph as the tuning hands it over and the
// host saves it: a Bode gain region (semi-logarithmic, -50 to 50 dB, eight
// label and eight grid intervals), drawn once, so that its labels stand
// every 12.5 dB. Opened again, through the IO library or over a graph that
// scales itself, the labels and grid lines made at every drawing stand
// where the file has them; an axis whose file labels are not evenly spaced
// (the logarithmic frequency axis) keeps its own counts.
TEST_F(Document, ReopenedGraphDrawsItsLabelsAndGridLinesWhereTheFileHasThem) {
    CGraphInfo gain;
    gain.m_iGraphType = graph::kGraphLog;
    gain.m_iGraphKind = graph::kKindGain;
    gain.m_Title.SetText("Gain");
    gain.m_GraphData.MakePlotData(1);
    for (int i = 0; i < 50; ++i) {
        gain.m_GraphData.AddDPointArray(0, tagDPOINT{10.0 + 40.0 * i, 20.0 - 0.8 * i});
    }
    gain.m_AxisX.SetMinValue(10.0);
    gain.m_AxisX.SetMaxValue(2250.0);
    gain.m_AxisY.SetMinValue(-50.0);
    gain.m_AxisY.SetMaxValue(50.0);
    gain.m_AxisY.SetLabelNum(8);
    gain.m_AxisY.SetGridNum(8);
    gain.m_AxisY.SetLabelText("[dB]");
    gain.SetLabelArray();  // as the drawing does
    gain.m_AxisY.SetGridArray();
    gain.m_AxisX.SetLogGridArray();
    Start({gain});
    SaveGraphZeroAs("gain.kvt");
    const std::string saved = slurp(scratch("gain.kvt"));
    ASSERT_NE(saved.find("-37.500000,(LabelPos)"), std::string::npos);
    ASSERT_NE(saved.find("9,(m_LabelArray)"), std::string::npos);

    for (const bool plugin : {false, true}) {
        SCOPED_TRACE(plugin ? "over a graph that scales itself" : "through the IO library");
        Start({plotted(4, graph::kGraphLog)});
        if (!plugin) doc.ClearAll();
        host.openPath = host.save.path;
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        EXPECT_TRUE(boxes.responder.boxes().empty());
        ASSERT_GE(doc.GetGraphCount(), 1);
        CGraphInfo shown = doc.GetGraph(0);
        shown.SetLabelArray();  // as the drawing does
        shown.m_AxisY.SetGridArray();
        ASSERT_EQ(shown.m_AxisY.GetLabelArraySize(), 9);
        for (int i = 0; i <= 8; ++i) {
            EXPECT_DOUBLE_EQ(shown.m_AxisY.GetLabelArrayAt(i).GetPos(), -50.0 + 12.5 * i) << i;
        }
        ASSERT_EQ(shown.m_AxisY.GetGridArraySize(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_DOUBLE_EQ(shown.m_AxisY.GetGridArrayAt(i).GetPos(), -37.5 + 12.5 * i) << i;
        }
        EXPECT_EQ(shown.m_AxisX.GetLabelNum(), CAxisInfo().GetLabelNum());
        EXPECT_EQ(shown.m_AxisX.GetGridNum(), CAxisInfo().GetGridNum());
    }
}

TEST_F(Document, OpenOverAGraphOfTheSameTypeKeepsItsRangesWhenNotAutoScaled) {
    // A file with a different range, written from a graph.
    CGraphInfo file = plotted(6);
    file.m_AxisX.SetMaxValue(60.0);
    Start({file});
    SaveGraphZeroAs("six.kvt");

    CGraphInfo shown = plotted(2);
    shown.m_bAutoScale = 0;
    shown.m_AxisX.SetMaxValue(7.0);
    Start({shown});
    host.openPath = host.save.path;
    doc.SetPreselectedGraph(0);
    doc.OnFileOpen();
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 6);
    EXPECT_DOUBLE_EQ(doc.GetGraph(0).m_AxisX.GetMaxValue(), 7.0);
    EXPECT_EQ(doc.GetInitialAxisSet(0).m_bValid, 1);
}

// A graph saved with the exponent display on opens with it on, over the
// plug-in's graphs and through the IO library alike.
TEST_F(Document, TheExponentDisplayIsOnAgainAfterSaveAndOpen) {
    CGraphInfo saved = plotted(4);
    saved.m_AxisY.SetExponent(1);
    Start({saved});
    SaveGraphZeroAs("exponent.kvt");
    for (bool plugin : {true, false}) {
        Start({plotted(2)});
        if (!plugin) doc.ClearAll();
        host.openPath = host.save.path;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        ASSERT_GE(doc.GetGraphCount(), 1) << plugin;
        EXPECT_EQ(doc.GetGraph(0).m_AxisY.GetExponent(), 1) << plugin;
        EXPECT_EQ(doc.GetGraph(0).m_AxisX.GetExponent(), 0) << plugin;
        ASSERT_FALSE(host.graphs.empty()) << plugin;
        EXPECT_EQ(host.graphs[0].m_AxisY.GetExponent(), 1) << plugin;
    }
}

TEST_F(Document, OpenWithoutPluginGoesThroughTheIOLibrary) {
    Start({plotted(3)});
    SaveGraphZeroAs("io.kvt");
    doc.ClearAll();
    host.openPath = host.save.path;
    doc.OnFileOpen();
    ASSERT_EQ(doc.GetGraphCount(), 1);
    EXPECT_EQ(doc.GetInitialAxisSet(0).m_bValid, 0);
    EXPECT_EQ(host.graphs.size(), 1u);

    host.ioAvailable = false;
    host.loaded = false;
    ScopedResponder boxes;
    doc.OnFileOpen();
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(boxes.responder.boxes()[0].text, "IO.dll Not Found!");
}

TEST_F(Document, AddingPlotsBeyondTwentyIsRefusedAndReplacingIsNot) {
    CGraphInfo many;
    many.m_GraphData.MakePlotData(16);
    for (int p = 0; p < 16; ++p) {
        many.m_GraphData.AddDPointArray(p, {0.0, 1.0});
    }
    Start({many});
    const std::string path = scratch("five.csv");
    std::ofstream(path, std::ios::binary) << "1,2,1,2,1,2,1,2,1,2\r\n3,4,3,4,3,4,3,4,3,4\r\n";
    host.openPath = path.c_str();
    {
        ScopedResponder boxes;
        host.readMode = 0;
        doc.ReadPlotData(0);
        ASSERT_EQ(boxes.responder.boxes().size(), 1u);
        EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 16);
    }
    host.readMode = 1;
    doc.ReadPlotData(0);
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 5);
    EXPECT_EQ(host.graphs[0].m_GraphData.GetDPointArraySize(4), 2);
}

TEST_F(Document, SemiLogarithmicDragOfAtMostOneUnitChangesNothing) {
    CGraphInfo log = plotted(3, graph::kGraphLog);
    log.m_AxisX.SetMinValue(0.5);
    log.m_AxisX.SetMaxValue(1000.0);
    log.m_rcPlot = CRect(0, 0, 1000, 100);
    Start({log});
    doc.GetGraph(0).m_rcPlot = CRect(0, 0, 1000, 100);
    host.graphs[0].m_rcPlot = CRect(0, 0, 1000, 100);
    const int pushes = host.pushes;
    doc.ShiftGraphAxes(0, 1, 0);   // sx about 1: log10 is 0
    doc.ShiftGraphAxes(0, -1, 0);
    EXPECT_EQ(host.pushes, pushes);
    EXPECT_DOUBLE_EQ(doc.GetGraph(0).m_AxisX.GetMinValue(), 0.5);
    doc.ShiftGraphAxes(0, 200, 0);  // f = log10(199.9), f * 0.5 >= 1
    EXPECT_NEAR(doc.GetGraph(0).m_AxisX.GetMinValue(), 0.5 * std::log10(200 * 0.9995), 1e-9);
}

TEST_F(Document, RestoringTheInitialViewBringsBackTheViewAsThePluginFirstGaveIt) {
    CGraphInfo solid = plotted(3, graph::kGraph3D);
    solid.m_iOffsetX = 7;
    solid.m_iOffsetY = -3;
    solid.m_CameraPos = tagDPOINT3{1.0, 2.0, 3.0};
    solid.m_stMag.m_i3DZoom = 4;
    solid.m_iPanX = 11;
    solid.m_iPanY = -12;
    CGraphInfo flat = plotted();
    flat.m_iOffsetX = 5;
    flat.m_iOffsetY = 6;
    Start({solid, flat}, 2, 1);
    for (int n : {0, 1}) {
        // Moved, turned and zoomed away from the view the plug-in gave.
        CGraphInfo& g = doc.GetGraph(n);
        g.m_iOffsetX += 100;
        g.m_iOffsetY += 100;
        g.m_CameraPos.x += 100.0;
        g.m_stMag.m_i3DZoom += 100;
        g.m_iPanX += 100;
        g.m_iPanY += 100;
        doc.RestoreInitialAxes(n);
    }
    const CGraphInfo& s = host.graphs[0];
    EXPECT_EQ(s.m_iOffsetX, 7);
    EXPECT_EQ(s.m_iOffsetY, -3);
    EXPECT_DOUBLE_EQ(s.m_CameraPos.x, 1.0);
    EXPECT_DOUBLE_EQ(s.m_CameraPos.z, 3.0);
    EXPECT_EQ(s.m_stMag.m_i3DZoom, 4);
    EXPECT_EQ(s.m_iPanX, 11);
    EXPECT_EQ(s.m_iPanY, -12);
    // A flat graph keeps only its offsets.
    const CGraphInfo& f = host.graphs[1];
    EXPECT_EQ(f.m_iOffsetX, 5);
    EXPECT_EQ(f.m_iOffsetY, 6);
}

// Graph restores the 3-D zoom from the kept one when it first draws a graph,
// so a 3-D graph handed over at zoom 4 must carry 4 as its kept zoom, in the
// document and in the plug-in; the kept view holds the last applied zoom.
TEST_F(Document, KeepingTheInitialViewKeepsThe3DZoom) {
    CGraphInfo solid = plotted(3, graph::kGraph3D);
    solid.m_stMag.m_i3DZoom = 4;
    Start({solid});
    for (const CGraphInfo* g : {&doc.GetGraph(0), &host.graphs[0]}) {
        EXPECT_EQ(g->m_stMagKeep.m_i3DZoom, 4);
        EXPECT_EQ(g->m_iKeepZoom, g->m_iLastZoom);
    }
    CGraphInfo& shown = doc.GetGraph(0);
    shown.m_stMag.m_i3DZoom = 64;
    shown.m_iLastZoom = 64;
    doc.RestoreInitialAxes(0);
    EXPECT_EQ(host.graphs[0].m_stMag.m_i3DZoom, 4);
    EXPECT_EQ(host.graphs[0].m_iLastZoom, 4);
}

TEST_F(Document, AxisSettingsOfEveryGraphGoToTheSettingsFile) {
    Start({plotted(3), CGraphInfo()}, 1, 2);
    doc.SaveAxisSettings();
    const std::string ini = (CommFunc::CFileCtrl::GetLocalDirPath() + "KVT.ini").GetString();
    char value[64] = {};
    GetPrivateProfileString("AxisInfo", "AxisXMax0", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "3.000000");
    GetPrivateProfileString("AxisInfo", "MagVal1", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "0.000000e+000");
    GetPrivateProfileString("AxisInfo", "GraphType1", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "0");
}

struct StatsCase {
    int a;
    int b;
};

TEST_F(Document, CursorStatisticsIncludeBothEndsWhicheverCursorIsLeft) {
    CGraphInfo wave;
    wave.m_GraphData.MakePlotData(1);
    const double ys[] = {5.0, -1.0, 3.0, 4.0, -2.0, 9.0};
    for (int i = 0; i < 6; ++i) {
        wave.m_GraphData.AddDPointArray(0, {0.1 * i, ys[i]});
    }
    Start({wave});
    CKVTCommonData& common = CKVTCommonData::GetInstatnce();
    common.ChangeGraphMode(1);
    common.GetDrawSettingMng().GetCurrentData().SetDispMinMax(1);
    for (const StatsCase& c : {StatsCase{1, 4}, StatsCase{4, 1}}) {
        CTextViewData& text = doc.GetTextViewData();
        text.ClearAll();
        doc.SetCursorStatistics(0, c.a, c.b);
        doc.SetCursorReadout(0, c.a, c.b);
        const tagTEXT_VIEW_WAVE_DATA& row = text.GetRow(0);
        EXPECT_EQ(row.strMax, CString("  Max  : 4.000000 (0.3000[sec])"));
        EXPECT_EQ(row.strMin, CString("  Min  : -2.000000 (0.4000[sec])"));
        EXPECT_EQ(row.strPeakToPeak, CString("  P-P  : 6.000000"));
        EXPECT_EQ(row.strAverage, CString("  Ave  : 1.000000"));
        EXPECT_EQ(row.strRms, CString("  RMS  : 2.738613"));
    }
    doc.GetTextViewData().ClearAll();
    doc.SetCursorStatistics(0, 1, 6);  // outside the wave's points
    EXPECT_TRUE(doc.GetTextViewData().GetRow(0).strMax.IsEmpty());
    common.GetDrawSettingMng().GetCurrentData().SetDispMinMax(0);
}

TEST_F(Document, SearchOnAGraphWithoutPlotDataDoesNothing) {
    Start({CGraphInfo(), plotted()}, 1, 2);
    doc.SetPreselectedGraph(0);
    doc.OnSearch();
    EXPECT_EQ(doc.GetToolMode(), 0u);
    EXPECT_EQ(host.selects, 0);
    doc.SetPreselectedGraph(1);
    doc.OnSearch();
    EXPECT_EQ(doc.GetToolMode(), document::kToolSearch);
    EXPECT_EQ(host.graphs[1].m_stMag.m_bSearch, 1);
    doc.OnSearch();
    EXPECT_EQ(doc.GetToolMode(), 0u);
    EXPECT_EQ(host.graphs[1].m_stMag.m_bSearch, 0);
}

// Hiding the two-point cursor hands the document's text (the plug-in's, as a
// search saved it) back to the plug-in and clears the current graph's cursor.
TEST_F(Document, TheCursorsHandBackGivesThePluginTheDocumentsText) {
    host.pluginText.AddSTR("saved by the search");
    Start({plotted()});
    doc.SetPreselectedGraph(0);
    doc.OnSearch();
    ASSERT_EQ(doc.GetToolMode(), document::kToolSearch);
    doc.OnSearch();
    host.textHands = 0;
    host.handedText.Init();
    document::DocumentHostHooks hooks(&doc);
    hooks.PluginSetTextFromDocument();
    EXPECT_EQ(host.textHands, 1);
    CString handed;
    host.handedText.GetOutputTextAll(handed);
    EXPECT_STREQ(handed, "saved by the search\r\n");
}

TEST_F(Document, SearchStepsMoveTheAxesOnlyWhileThePointStaysInThePlot) {
    CGraphInfo g = plotted(8);
    g.m_AxisX.SetMinValue(0.0);
    g.m_AxisX.SetMaxValue(6.0);
    g.m_AxisY.SetMinValue(-100.0);
    g.m_AxisY.SetMaxValue(100.0);
    g.m_rcPlot = CRect(0, 0, 60, 100);
    Start({g});
    doc.GetGraph(0).m_rcPlot = CRect(0, 0, 60, 100);
    host.graphs[0].m_stMag.m_iSearchPlot = 0;
    host.graphs[0].m_stMag.m_iSearchPoint = 5;
    doc.ScrollSearch(10);  // point 15 is outside the plot's 8 points
    EXPECT_DOUBLE_EQ(host.graphs[0].m_AxisX.GetMaxValue(), 6.0);
    doc.ScrollSearch(1);  // point 6 stands on the maximum: X follows by one pixel
    EXPECT_DOUBLE_EQ(host.graphs[0].m_AxisX.GetMaxValue(), 6.1);
    EXPECT_NEAR(host.graphs[0].m_AxisX.GetMinValue(), 0.1, 1e-12);
    EXPECT_EQ(host.graphs[0].m_bAutoScale, 0);
    EXPECT_EQ(doc.GetSearchStep(), 1);
}

TEST_F(Document, MultiSearchTakesTheFirstColumnWhicheverGraphWasChosen) {
    std::vector<CGraphInfo> graphs;
    for (int i = 0; i < 6; ++i) {
        graphs.push_back(plotted());
    }
    Start(graphs, 3, 2);
    doc.SetPreselectedGraph(5);
    doc.OnMultiSearch();
    ASSERT_EQ(doc.GetMultiSearchCount(), 3);
    EXPECT_EQ(doc.GetMultiSearchGraph(0), 0);
    EXPECT_EQ(doc.GetMultiSearchGraph(1), 2);
    EXPECT_EQ(doc.GetMultiSearchGraph(2), 4);
    EXPECT_EQ(host.selects, 3);
    EXPECT_TRUE(doc.IsToolModeOn(document::kToolMultiSearch));
    EXPECT_EQ(host.graphs[1].m_stMag.m_bSearch, 0);
    EXPECT_EQ(host.graphs[4].m_stMag.m_bSearch, 1);
}

TEST_F(Document, DeletingTheLastGraphWithPlotDataFreesThePluginAndEmptiesTheDocument) {
    Start({plotted(), plotted()}, 1, 2);
    doc.SetPreselectedGraph(0);
    doc.OnDeleteGraph();
    EXPECT_EQ(doc.GetGraphCount(), 2);
    EXPECT_EQ(doc.GetInitialAxisSet(0).m_bValid, 0);
    EXPECT_EQ(host.frees, 0);
    doc.SetPreselectedGraph(1);
    doc.OnDeleteGraph();
    EXPECT_EQ(host.frees, 1);
    EXPECT_EQ(doc.GetGraphCount(), 0);
}

TEST_F(Document, DeletingAPlotKeepsTheOthers) {
    CGraphInfo g = plotted();
    g.m_GraphData.AddPlot(plotted(5).m_GraphData);
    Start({g});
    host.selectAnswer = 0;
    doc.SetPreselectedGraph(0);
    doc.OnDeletePlot();
    ASSERT_EQ(host.graphs[0].m_GraphData.GetPlotCount(), 1);
    EXPECT_EQ(host.graphs[0].m_GraphData.GetDPointArraySize(0), 5);
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 1);
}

TEST_F(Document, CopiedTextJoinsTheTextAndTheMemo) {
    Start({plotted()});
    CLabel line;
    line.SetText("gain 3.5");
    CTextInfo text;
    text.Add(line);
    CString first;
    text.GetOutputTextAll(first);
    ASSERT_FALSE(first.IsEmpty());
    struct Case {
        bool withText;
        const char* memo;
        CString clipboard;
    } cases[] = {{true, "memo", first + "\r\nmemo"},
                 {true, "", first},
                 {false, "memo", "memo"},
                 {false, "", ""}};
    for (const Case& c : cases) {
        host.pluginText = c.withText ? text : CTextInfo();
        host.memoText = c.memo;
        host.clipboard = "untouched";
        doc.OnCopyText();
        EXPECT_EQ(host.clipboard, c.clipboard.IsEmpty() ? CString("untouched") : c.clipboard);
    }
}

TEST_F(Document, ShortcutStartsThePluginOfItsName) {
    for (int i = 0; i < 26; ++i) {
        host.shortcuts.Add(i == 3 ? "SpeedGain" : (i == 4 ? "Unknown" : ""));
    }
    doc.OnShortcut(35012);
    EXPECT_EQ(host.lastStarted, 32775u);
    host.lastStarted = 0;
    doc.OnShortcut(35013);  // no plug-in of that name
    doc.OnShortcut(35009);  // empty entry
    EXPECT_EQ(host.lastStarted, 0u);
    host.shortcuts.RemoveAt(25);
    doc.OnShortcut(35012);  // a list of other than 26 entries is not used
    EXPECT_EQ(host.lastStarted, 0u);
}

}  // namespace

namespace {

std::string golden_path(const char* name) {
    const char* dir = std::getenv("AXIOTUNE_DOCUMENT_TEST_DATA");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

TEST_F(Document, TimeModeFileOverXYGraphsBecomesOneGraphInOneRegion) {
    Start({plotted(), plotted(), plotted(), plotted()}, 2, 2);
    host.openPath = golden_path("time.kvt").c_str();
    doc.SetPreselectedGraph(3);
    doc.OnFileOpen();
    EXPECT_TRUE(CKVTCommonData::GetInstatnce().IsTimeMode());
    EXPECT_EQ(doc.GetGlobalInfo().GetViewPattern()->GetRows(), 1);
    EXPECT_EQ(doc.GetGlobalInfo().GetViewPattern()->GetColumns(), 1);
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 32);
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 3);
    EXPECT_EQ(doc.GetGraph(3).m_GraphData.GetPlotCount(), 0);  // reinitialised
}

// A time document cut inside its time-mode blocks is refused before the
// open document is touched; whole, the same file opens in time mode.
TEST_F(Document, TimeFileCutInsideItsTimeBlocksIsRefused) {
    const std::string whole = document::testing::read_data_file("time_common.kvt");
    const std::size_t memoAt = whole.find("[MemoInfo]");
    ASSERT_NE(memoAt, std::string::npos);
    for (const char* tag : {"<DrawSetting>", "</DrawSetting>", "<TimeData>"}) {
        SCOPED_TRACE(tag);
        Start({plotted(4)});
        const std::string path = scratch("cut_time.kvt");
        std::ofstream(path, std::ios::binary) << whole.substr(0, whole.find(tag) + 3);
        host.openPath = path.c_str();
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        ASSERT_FALSE(boxes.responder.boxes().empty());
        EXPECT_EQ(boxes.responder.boxes().back().text, "File is wrong!");
        EXPECT_TRUE(CKVTCommonData::GetInstatnce().IsXYMode());
        EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 4);
    }
    Start({plotted(4)});
    const std::string path = scratch("whole_time.kvt");
    std::ofstream(path, std::ios::binary) << whole.substr(0, memoAt);
    host.openPath = path.c_str();
    ScopedResponder boxes;
    doc.SetPreselectedGraph(0);
    doc.OnFileOpen();
    for (const auto& box : boxes.responder.boxes()) EXPECT_NE(box.text, "File is wrong!");
    EXPECT_TRUE(CKVTCommonData::GetInstatnce().IsTimeMode());
}

// Every cut of a time document after its time blocks: a memo or graph kind
// that has begun with its tag must be whole, or the file is refused and the
// open document stays; a cut inside a tag's word is a line the format reads
// past, and the file opens without that block; a kind line that lost only
// its line end (CR LF) is whole.
TEST_F(Document, TimeFileCutInsideItsMemoOrGraphKindIsRefused) {
    const std::string whole = document::testing::read_data_file("time_common.kvt");
    const std::size_t memoAt = whole.find("[MemoInfo]");
    const std::size_t kindAt = whole.find("[PlotType]");
    ASSERT_NE(memoAt, std::string::npos);
    ASSERT_NE(kindAt, std::string::npos);
    const std::size_t tag = std::string_view("[MemoInfo]").size();
    for (std::size_t cut = memoAt; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(whole.substr(memoAt, cut - memoAt));
        const bool refused = (cut >= memoAt + tag && cut < kindAt) || (cut >= kindAt + tag && cut < whole.size() - 2);
        CKVTCommonData::GetInstatnce().ChangeGraphMode(0);
        Start({plotted(4)});
        host.memo.RemoveAll();
        const std::string path = scratch("cut_memo_time.kvt");
        std::ofstream(path, std::ios::binary) << whole.substr(0, cut);
        host.openPath = path.c_str();
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        bool wrong = false;
        for (const auto& box : boxes.responder.boxes()) wrong = wrong || box.text == "File is wrong!";
        EXPECT_EQ(wrong, refused);
        EXPECT_EQ(CKVTCommonData::GetInstatnce().IsTimeMode(), !refused);
        if (refused) {
            EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 4);
        } else {
            EXPECT_EQ(host.memo.GetSize(), cut >= kindAt ? 1 : 0);
        }
    }
}

TEST_F(Document, CommandIdsReachTheirHandlers) {
    Start({plotted()});
    EXPECT_TRUE(doc.OnCommand(35105));
    EXPECT_TRUE(doc.IsToolModeOn(document::kToolDrag));
    EXPECT_TRUE(doc.OnCommand(35105));
    EXPECT_FALSE(doc.IsToolModeOn(document::kToolDrag));
    EXPECT_TRUE(doc.OnCommand(32780));
    EXPECT_EQ(host.lastStarted, 32780u);
    EXPECT_EQ(doc.GetLastPluginCommand(), 32780u);
    EXPECT_TRUE(doc.OnCommand(35144));  // re-measure: handled, nothing happens
    EXPECT_FALSE(doc.OnCommand(59999));
}

TEST_F(Document, DataModelSeesTheDocumentThroughItsHooks) {
    Start({plotted()}, 1, 2);
    document::DocumentHostHooks hooks(&doc);
    model::set_host_hooks(&hooks);
    doc.SetToolMode(document::kToolCursor);
    const bool cursor = CKVTCommonData::GetInstatnce().Is2PCursor();
    hooks.GrowDocGraphs(4);
    model::set_host_hooks(nullptr);
    EXPECT_TRUE(cursor);
    EXPECT_EQ(doc.GetGraphCount(), 4);
    EXPECT_EQ(hooks.GetDocGraph(4), nullptr);
}

// A file that gives no point changes nothing and says so, whether it adds,
// replaces or makes a new graph.
TEST_F(Document, CsvWithoutPointsGivesNoPlotAndSaysTheFileIsWrong) {
    Start({plotted(), CGraphInfo()}, 1, 2);
    for (const char* bytes : {",,,\r\n,,,\r\n", "", "no numbers here\r\n"}) {
        const std::string path = scratch("blank.csv");
        std::ofstream(path, std::ios::binary) << bytes;
        host.openPath = path.c_str();
        for (int mode : {0, 1}) {
            host.readMode = mode;
            ScopedResponder boxes;
            doc.ReadPlotData(0);  // add, replace
            EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 1);
            EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 3);
            ASSERT_EQ(boxes.responder.boxes().size(), 1u) << bytes;
            EXPECT_EQ(boxes.responder.boxes()[0].text, "File is wrong!");
        }
        ScopedResponder boxes;
        doc.ReadPlotData(1);  // new graph
        EXPECT_EQ(doc.GetGraph(1).m_GraphData.GetPlotCount(), 0);
        ASSERT_EQ(boxes.responder.boxes().size(), 1u) << bytes;
        EXPECT_EQ(boxes.responder.boxes()[0].text, "File is wrong!");
    }
}

TEST_F(Document, OverwriteSaveWithoutAPathAsksAndACsvNameHoldsOnlyRows) {
    Start({plotted(2)});
    CKVTCommonData::GetInstatnce().SetFilePath("");
    const std::string path = scratch("rows.csv");
    host.save.path = path.c_str();
    host.save.extension = "csv";
    host.save.memoMode = 1;
    host.memo.Add("memo is not written into CSV");
    doc.SetPreselectedGraph(0);
    doc.OnFileSave();
    EXPECT_EQ(host.saveDialogs, 1);
    EXPECT_EQ(slurp(path),
              "0.000000000000e+000,0.000000000000e+000\r\n"
              "1.000000000000e+000,1.000000000000e+000\r\n");
    // The path is now known: the next overwrite save asks nothing.
    doc.SetPreselectedGraph(0);
    doc.OnFileSave();
    EXPECT_EQ(host.saveDialogs, 1);
}

// A name as the system holds it (CP932) and as it lies on the disk (UTF-8).
struct JapaneseName {
    std::string disk;
    CString held;
};

JapaneseName japanese_scratch(const std::string& name) {
    const std::string disk = scratch(name);
    return {disk, CString(platform::codec::to_cp932(disk).c_str())};
}

TEST_F(Document, JapaneseFileNamesAreSavedUnderTheirOwnNameAndOpenAgain) {
    Start({plotted(4)});
    const auto save_as = [&](const char* name, const char* extension) {
        const JapaneseName file = japanese_scratch(name);
        host.save.path = file.held;
        host.save.extension = extension;
        doc.SetPreselectedGraph(0);
        doc.OnFileSaveAs();
        return file;
    };
    const JapaneseName kvt = save_as("保存テスト.kvt", "kvt");
    ASSERT_EQ(slurp(kvt.disk).rfind("[GraphInfo],0,", 0), 0u);
    const JapaneseName csv = save_as("速度.csv", "csv");
    ASSERT_EQ(slurp(csv.disk).rfind("0.000000000000e+000,0.000000000000e+000\r\n", 0), 0u);

    Start({plotted(2), CGraphInfo()}, 1, 2);
    ScopedResponder boxes;
    host.openPath = kvt.held;
    doc.SetPreselectedGraph(1);
    doc.OnFileOpen();
    EXPECT_EQ(doc.GetGraph(1).m_GraphData.GetDPointArraySize(0), 4);
    EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), kvt.held);
    host.openPath = csv.held;
    host.readMode = 1;  // replace
    doc.ReadPlotData(0);
    EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 4);
    EXPECT_TRUE(boxes.responder.boxes().empty());
}

// Lines of the user's own that read as the program's banner, with the empty
// line before them, are the user's and are saved; the banner the open added
// beside them is not.
TEST_F(Document, UsersOwnBannerLinesAreSavedAndTheProgramsAreNot) {
    const std::string path = StartWithMemo("own_banners.kvt", {"X axis", "", "----------GRAPH[1]----------", "Y axis"});
    doc.SetPreselectedGraph(0);
    doc.OnFileSaveAs();
    const std::string users = "[MemoInfo], 4\r\nX axis\r\n\r\n----------GRAPH[1]----------\r\nY axis\r\n";
    EXPECT_NE(slurp(path).find(users + "[PlotType]"), std::string::npos);

    // Opened under the same memo, the file's lines come after an empty line
    // and the banner of graph 1; saved again, the memo holds the user's
    // lines twice and nothing the open added.
    host.openPath = path.c_str();
    doc.SetPreselectedGraph(0);
    doc.OnFileOpen();
    ASSERT_EQ(host.memo.GetSize(), 10);
    EXPECT_EQ(host.memo[5], CString("----------GRAPH[1]----------"));
    doc.SetPreselectedGraph(0);
    doc.OnFileSaveAs();
    EXPECT_NE(slurp(path).find("[MemoInfo], 8\r\nX axis\r\n\r\n----------GRAPH[1]----------\r\nY axis\r\n"
                               "X axis\r\n\r\n----------GRAPH[1]----------\r\nY axis\r\n[PlotType]"),
              std::string::npos);
}

TEST_F(Document, MemoReadsBackAsTheUserWroteItAfterSaveAndOpen) {
    const std::string path = StartWithMemo("memo.kvt", {"first line", "", "after an empty line"});
    for (int round = 0; round < 3; ++round) {
        doc.SetPreselectedGraph(0);
        doc.OnFileSaveAs();
        host.memo.RemoveAll();
        host.openPath = path.c_str();
        doc.SetPreselectedGraph(1);
        doc.OnFileOpen();
    }
    EXPECT_NE(slurp(path).find("[MemoInfo], 3\r\nfirst line\r\n\r\nafter an empty line\r\n[PlotType]"),
              std::string::npos);
    // What the open shows: the banner of the graph, then the lines as written.
    ASSERT_EQ(host.memo.GetSize(), 4);
    EXPECT_EQ(host.memo[0], CString("----------GRAPH[2]----------"));
    EXPECT_EQ(host.memo[3], CString("after an empty line"));

    // A second file opened under a memo is set apart by an empty line, which
    // is not saved either.
    host.openPath = path.c_str();
    doc.SetPreselectedGraph(0);
    doc.OnFileOpen();
    ASSERT_EQ(host.memo.GetSize(), 9);
    doc.SetPreselectedGraph(0);
    doc.OnFileSaveAs();
    EXPECT_NE(slurp(path).find("[MemoInfo], 6\r\nfirst line\r\n\r\nafter an empty line\r\nfirst line\r\n"),
              std::string::npos);
}

// The hooks the shell gives the data model: the plug-in's graphs, so that
// an open stores the time graph's waves and converts its slots from them.
class PluginHooks : public document::DocumentHostHooks {
public:
    PluginHooks(CKVTDoc* doc, FakeHost* host) : DocumentHostHooks(doc), m_pHost(host) { model::set_host_hooks(this); }
    ~PluginHooks() override { model::set_host_hooks(nullptr); }
    PluginHooks(const PluginHooks&) = delete;
    PluginHooks& operator=(const PluginHooks&) = delete;
    CGraphInfo* GetPluginGraph(int n) override { return m_pHost->GetPluginGraphInfoPtr(n); }
    bool PluginHasPlotData() override {
        for (const CGraphInfo& g : m_pHost->graphs) {
            if (g.m_GraphData.IsPlot() != 0) return true;
        }
        return false;
    }
    void PluginSetGraphInfo(CGraphInfo& graph, int n) override { m_pHost->SetGraphInfo(graph, n); }

private:
    FakeHost* m_pHost;
};

// ---- documents edited outside the program ---------------------------------

// A document an editor saved in UTF-8 (standard.kvt with every text of it in
// UTF-8) opens to the texts the program wrote, held in CP932 as every open
// holds them, and saves as the CP932 document saves: the same bytes.
TEST_F(Document, DocumentAnEditorSavedInUtf8OpensInItsTextsAndSavesInCp932) {
    const std::string cp932 = document::testing::read_data_file("standard.kvt");
    const std::string utf8 = platform::codec::to_utf8(cp932);
    std::string unused;
    ASSERT_FALSE(platform::codec::cp932_to_utf8(utf8, unused)) << "the UTF-8 form must not read as CP932";
    std::string saved[2];
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "CP932" : "UTF-8");
        Start({plotted(4)});
        host.memo.RemoveAll();
        host.programLine.clear();
        const std::string path = scratch("edited.kvt");
        std::ofstream(path, std::ios::binary) << (variant == 0 ? cp932 : utf8);
        host.openPath = path.c_str();
        ScopedResponder boxes;
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
        EXPECT_TRUE(boxes.responder.boxes().empty());
        const CGraphInfo& g = doc.GetGraph(0);
        ASSERT_EQ(g.m_GraphData.GetPlotCount(), 2);
        EXPECT_EQ(g.m_GraphData.GetDPointArraySize(0), 3);
        EXPECT_EQ(g.m_Title.GetText(), CString(platform::codec::to_cp932("速度ゲイン").c_str()));
        EXPECT_EQ(g.m_AxisX.GetLabelText(), CString(platform::codec::to_cp932("時間[s]").c_str()));
        // The graph's banner, then the file's three memo lines.
        ASSERT_EQ(host.memo.GetSize(), 4);
        EXPECT_EQ(host.memo[1], CString(platform::codec::to_cp932("ﾒﾓ: 調整前").c_str()));
        host.save.memoMode = 1;
        SaveGraphZeroAs("edited_saved.kvt");
        saved[variant] = slurp(scratch("edited_saved.kvt"));
    }
    EXPECT_NE(saved[1].find(platform::codec::to_cp932("[MemoInfo], 3\r\nﾒﾓ: 調整前\r\n")), std::string::npos);
    EXPECT_EQ(saved[1], saved[0]);
}

// Files other programs wrote from the system's own or from scratch open as
// the system's own do, documents and CSV plot data alike: a blank or a CR
// beside a shorter plot's empty field (a spreadsheet's blank cell), the
// "\r\r\n" line ends of a CR LF file written again in text mode (in every
// line of a document: tags, values, labels, memo lines, the time blocks),
// and the UTF-8 byte-order mark that a spreadsheet's "CSV UTF-8" or an
// editor's UTF-8 text begins with. A document opens as the system's own it
// came from: saved again, graph and memo, it gives the same bytes.
TEST_F(Document, FilesOtherProgramsWroteOpenAsTheSystemsOwn) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string standard = document::testing::read_data_file("standard.kvt");
    const std::string circle = document::testing::read_data_file("circle.kvt");
    const std::string threeD = document::testing::read_data_file("three_d.kvt");
    const std::string time = document::testing::read_data_file("time_common.kvt");
    const auto replaced = [](std::string bytes, const std::string& from, const std::string& to) {
        for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
            bytes.replace(at, from.size(), to);
        }
        return bytes;
    };
    const auto text_mode_again = [&](const std::string& bytes) { return replaced(bytes, "\r\n", "\r\r\n"); };
    // The time document's waves are stored and its slots converted through
    // the plug-in's graphs, and saving it takes them back.
    PluginHooks hooks(&doc, &host);
    // The CSV and the document the system writes of plots of 3 and 2
    // points, with an axis shown in exponents and a memo.
    CGraphInfo two = plotted(3);
    two.m_GraphData.MakePlotData(2);
    for (int i = 0; i < 3; ++i) two.m_GraphData.AddDPointArray(0, tagDPOINT{double(i), 0.5 * i});
    for (int i = 0; i < 2; ++i) two.m_GraphData.AddDPointArray(1, tagDPOINT{double(i), -2.0 * i});
    two.m_AxisY.SetExponent(1);
    Start({two});
    host.save.path = scratch("own.csv").c_str();
    host.save.extension = "csv";
    doc.SetPreselectedGraph(0);
    doc.OnFileSaveAs();
    const std::string ownCsv = slurp(scratch("own.csv"));
    ASSERT_NE(ownCsv.find(",,\r\n"), std::string::npos);
    host.memo.RemoveAll();
    host.memo.Add("a line of the memo");
    host.memo.Add("");
    host.save.memoMode = 1;
    SaveGraphZeroAs("own.kvt");
    const std::string ownDocument = slurp(scratch("own.kvt"));
    ASSERT_NE(ownDocument.find("[AxisInfo],1,"), std::string::npos);
    ASSERT_NE(ownDocument.find("[MemoInfo], 2\r\n"), std::string::npos);

    // Opens `bytes` as the user opens a document or reads plot data.
    const auto open = [&](const std::string& bytes, bool csv) {
        CKVTCommonData::GetInstatnce().ChangeGraphMode(0);
        Start({plotted(4)});
        host.memo.RemoveAll();
        host.programLine.clear();
        const std::string path = scratch(csv ? "other.csv" : "other.kvt");
        std::ofstream(path, std::ios::binary) << bytes;
        host.openPath = path.c_str();
        if (csv) {
            host.readMode = 1;  // replace
            doc.ReadPlotData(0);
        } else {
            doc.SetPreselectedGraph(0);
            doc.OnFileOpen();
        }
        return path;
    };
    const auto saved_again = [&] {
        host.save.memoMode = 1;
        SaveGraphZeroAs("saved_again.kvt");
        return slurp(scratch("saved_again.kvt"));
    };

    const struct {
        const char* name;
        std::string bytes;
        bool csv;
        std::vector<LONG> sizes;  // empty: as the original's
        std::string original;     // the system's own document it came from
    } cases[] = {
        {"csv with a blank beside an empty field", "1.0,2.0,3.0,4.0\n5.0,6.0,, \n", true, {2, 1}, {}},
        {"own csv written again in text mode", text_mode_again(ownCsv), true, {3, 2}, {}},
        {"own csv with the byte-order mark", bom + ownCsv, true, {3, 2}, {}},
        {"document with a blank beside an empty field",
         replaced(standard, ",,\r\n", ",, \r\n"),
         false,
         {3, 2},
         standard},
        {"document with the byte-order mark", bom + standard, false, {3, 2}, standard},
        {"UTF-8 document with the byte-order mark", bom + platform::codec::to_utf8(standard), false, {3, 2}, standard},
        {"document written again in text mode", text_mode_again(standard), false, {3, 2}, standard},
        {"circle document written again in text mode", text_mode_again(circle), false, {4}, circle},
        {"3-D document written again in text mode", text_mode_again(threeD), false, {}, threeD},
        {"time document written again in text mode", text_mode_again(time), false, {}, time},
        {"own document written again in text mode", text_mode_again(ownDocument), false, {3, 2}, ownDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string asOriginal;
        std::vector<LONG> sizes = c.sizes;
        if (!c.original.empty()) {
            ASSERT_NE(c.bytes, c.original);
            ScopedResponder boxes;
            open(c.original, false);
            ASSERT_TRUE(boxes.responder.boxes().empty());
            const CGraphData& data = doc.GetGraph(0).m_GraphData;
            ASSERT_GT(data.GetPlotCount(), 0);
            if (sizes.empty()) {
                for (int p = 0; p < data.GetPlotCount(); ++p) sizes.push_back(data.GetDPointArraySize(p));
            }
            asOriginal = saved_again();
        }
        ScopedResponder boxes;
        const std::string path = open(c.bytes, c.csv);
        for (const auto& box : boxes.responder.boxes()) ADD_FAILURE() << box.text;
        const CGraphInfo& g = doc.GetGraph(0);
        EXPECT_EQ(g.m_GraphData.GetPlotCount(), static_cast<int>(sizes.size()));
        if (g.m_GraphData.GetPlotCount() != static_cast<int>(sizes.size())) continue;
        for (std::size_t p = 0; p < sizes.size(); ++p) {
            EXPECT_EQ(g.m_GraphData.GetDPointArraySize(static_cast<int>(p)), sizes[p]);
        }
        if (c.csv) continue;
        EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), CString(path.c_str()));
        EXPECT_EQ(CKVTCommonData::GetInstatnce().IsTimeMode(), c.original == time);
        if (c.original == standard) {
            EXPECT_EQ(g.m_Title.GetText(), CString(platform::codec::to_cp932("速度ゲイン").c_str()));
            EXPECT_DOUBLE_EQ(g.m_GraphData.GetDPointArray(1, 1).y, 1.0e6);
            EXPECT_EQ(host.memo.GetSize(), 4);
            if (host.memo.GetSize() > 1) {
                EXPECT_EQ(host.memo[1], CString(platform::codec::to_cp932("ﾒﾓ: 調整前").c_str()));
            }
        }
        EXPECT_EQ(saved_again(), asOriginal);
    }
    CQVLocalTempData::GetInstance().DeleteTempDir();
}

// A table value that is no number ("abc", a number with text after it)
// refuses the file, with its line in the file and its text named; the open
// document stays as it was. Documents and CSV plot data alike.
TEST_F(Document, TableValueThatIsNoNumberIsRefusedWithItsLine) {
    const std::string standard = document::testing::read_data_file("standard.kvt");
    const auto edited = [&](const std::string& value, const std::string& by) {
        std::string bytes = standard;
        const std::size_t at = bytes.find(value);
        EXPECT_NE(at, std::string::npos) << value;
        return bytes.replace(at, value.size(), by);
    };
    // The line, from 1, that holds `field`'s first occurrence.
    const auto line_of = [](const std::string& bytes, const std::string& field) {
        const std::size_t at = bytes.find(field);
        return 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    };
    // A value typed with a decimal comma ("2,5") gives its row one field
    // more than the table's rows: the message names the line and counts.
    const auto no_number = [](const std::string& field) {
        return "行目の値「" + field + "」は数値として読めないため、ﾌｧｲﾙを開けませんでした。";
    };
    const std::string oneFieldMore = "行目の値の数（5個）が前の行（4個）と合わないため、ﾌｧｲﾙを開けませんでした。";
    const struct {
        const char* name;
        std::string bytes;
        bool csv;
        std::string field;
        std::string said;  // after the line's number
    } cases[] = {
        {"value edited to a word", edited("2.500000000000e+000", "abc"), false, "abc", no_number("abc")},
        {"text after the last value", edited("1.000000000000e+006", "1.0e+006x"), false, "1.0e+006x",
         no_number("1.0e+006x")},
        {"value with a decimal comma", edited("2.500000000000e+000", "2,5"), false, "2,5", oneFieldMore},
        {"csv value edited to a word", "1.0,2.0\r\n3.0,4.0\r\n5.0,abc\r\n", true, "abc", no_number("abc")},
        {"csv number with text after it", "1.0,2.0,7.0,8.0\r\n3.0,4.0,9.5 mm,1.0\r\n", true, "9.5 mm",
         no_number("9.5 mm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start({plotted(4)});
        CKVTCommonData::GetInstatnce().SetFilePath("previous.kvt");
        const std::string path = scratch(c.csv ? "no_number.csv" : "no_number.kvt");
        std::ofstream(path, std::ios::binary) << c.bytes;
        host.openPath = path.c_str();
        const std::string said = platform::codec::to_cp932(std::to_string(line_of(c.bytes, c.field)) + c.said);
        for (int mode : c.csv ? std::vector<int>{0, 1} : std::vector<int>{-1}) {
            ScopedResponder boxes;
            if (c.csv) {
                host.readMode = mode;  // add, replace
                doc.ReadPlotData(0);
            } else {
                doc.SetPreselectedGraph(0);
                doc.OnFileOpen();
            }
            ASSERT_EQ(boxes.responder.boxes().size(), 1u);
            EXPECT_EQ(boxes.responder.boxes()[0].text, said);
            EXPECT_EQ(CKVTCommonData::GetInstatnce().GetFilePath(), CString("previous.kvt"));
            ASSERT_EQ(doc.GetGraph(0).m_GraphData.GetPlotCount(), 1);
            EXPECT_EQ(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0), 4);
        }
    }
}

// ---- opening a time document: memory -------------------------------------

// The program's own time document (two sampled waves, the second one point
// shorter, in slots 0 to 3 of the 32) grown to a measurement's length.
constexpr int kGrownRows = 100000;
constexpr double kSamplingSeconds = 0.0002;

// A value as the document writes it: "%.12e" with a three-digit exponent.
std::string table_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12e", value);
    std::string number(text);
    const std::size_t e = number.find('e');
    if (number.size() - e == 4) {
        number.insert(e + 2, "0");
    }
    return number;
}

double first_wave(int i) { return 1.0 + (i % 977) * 0.01; }
double second_wave(int i) { return 0.125 - (i % 613) * 0.003; }

// time_common.kvt with its table grown to `rows` rows of the same shape;
// the table's text.
std::string write_grown_time_document(const std::string& path, int rows) {
    const std::string fixture = document::testing::read_data_file("time_common.kvt");
    const std::string start = "[PlotStart]\r\n";
    const std::size_t table = fixture.find(start) + start.size();
    const std::size_t end = fixture.find("[PlotEnd]\r\n");
    std::string text;
    const std::string emptySlots(60, ',');
    for (int i = 0; i < rows; ++i) {
        const std::string t = table_number(kSamplingSeconds * i);
        text += t + "," + table_number(first_wave(i));
        text += i + 1 < rows ? "," + t + "," + table_number(second_wave(i)) + emptySlots : ",," + emptySlots;
        text += "\r\n";
    }
    std::ofstream(path, std::ios::binary) << fixture.substr(0, table) << text << fixture.substr(end);
    return text;
}

std::string table_of(const std::string& document) {
    const std::string start = "[PlotStart]\r\n";
    const std::size_t table = document.find(start);
    const std::size_t end = document.find("[PlotEnd]\r\n");
    return table == std::string::npos || end == std::string::npos
               ? std::string()
               : document.substr(table + start.size(), end - table - start.size());
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer maps its shadow memory up front and fails instead of
// answering an allocation that passes a limit.
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

std::size_t address_space() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kib = 0;
    while (status >> key) {
        if (key == "VmSize:" && status >> kib) {
            return kib * 1024;
        }
    }
    return 0;
}

// Lets this process's address space grow by at most `headroom` bytes from
// here on; 0 lifts the limit.
void limit_address_space(std::size_t headroom) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = headroom == 0 ? limit.rlim_max : address_space() + headroom;
    ::setrlimit(RLIMIT_AS, &limit);
}

int open_descriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) {
            ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// What a check in a child process found wrong, one line each.
struct Findings {
    std::string text;
    void check(bool holds, const std::string& what) {
        if (!holds) text += what + "\n";
    }
    // Ends the child: the findings go to its error output, which the test
    // shows when the child does not end with 0. The waves an open stored go.
    [[noreturn]] void end() {
        CQVLocalTempData::GetInstance().DeleteTempDir();
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(text.empty() ? 0 : 1);
    }
};

class TimeDocumentMemory : public Document {
protected:
    void SetUp() override {
        Document::SetUp();
        if (!kAddressSpaceCanBeLimited) {
            GTEST_SKIP() << "the address space cannot be limited under the sanitizer";
        }
        // Each child starts afresh, its heap holding nothing of other tests.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        path = scratch("grown_time_common.kvt");
        table = write_grown_time_document(path, kGrownRows);
        // 16 bytes a point, two waves.
        raw = std::size_t{16} * (2 * kGrownRows - 1);
    }
    void TearDown() override {
        std::remove(path.c_str());
        Document::TearDown();
    }
    // The user's open (ファイル > 開く) over the XY graph a plug-in shows.
    void Open() {
        host.openPath = path.c_str();
        doc.SetPreselectedGraph(0);
        doc.OnFileOpen();
    }
    // The time graph shows the grown waves whole.
    void CheckTimeGraph(Findings& found) {
        found.check(CKVTCommonData::GetInstatnce().IsTimeMode(), "the program is not in time mode");
        const CGraphData& data = doc.GetGraph(0).m_GraphData;
        found.check(data.GetPlotCount() == 32, "the time graph has not its 32 slots");
        if (data.GetPlotCount() != 32) return;
        found.check(data.GetDPointArraySize(0) == kGrownRows, "slot 0 does not show the first wave whole");
        found.check(data.GetDPointArraySize(1) == kGrownRows - 1, "slot 1 does not show the second wave whole");
        const int last = kGrownRows - 1;
        found.check(data.GetDPointArraySize(0) == kGrownRows &&
                        data.GetDPointArray(0, last).y == std::stod(table_number(first_wave(last))),
                    "the first wave's last point is not the file's");
    }

    std::string path;
    std::string table;
    std::size_t raw = 0;
};

// A time document as a measurement leaves it fills a few of its 32 slots:
// opening it takes the memory of the points it holds, with room for a
// converted slot and the open's own buffers, not 32 slots of its length.
// The opened document is saved under its name and opened again.
TEST_F(TimeDocumentMemory, OpensWithinTheMemoryOfItsPointsAndSavesAndReopens) {
    EXPECT_EXIT(
        {
            Findings found;
            Start({plotted(4)});
            PluginHooks hooks(&doc, &host);
            ScopedResponder boxes;
            limit_address_space(3 * raw + (std::size_t{16} << 20));
            Open();
            limit_address_space(0);
            found.check(boxes.responder.boxes().empty(), "the open showed a message");
            CheckTimeGraph(found);

            doc.OnFileSave();  // Ctrl+S: under the name it was opened from
            found.check(table_of(slurp(path)) == table, "the saved table is not the file's");
            Open();
            CheckTimeGraph(found);
            found.check(boxes.responder.boxes().empty(), "saving or reopening showed a message");
            found.end();
        },
        ::testing::ExitedWithCode(0), "");
}

// An open whose points do not fit in memory stops before anything of the
// open document is reset: its graph, graph mode, file name and memo stay,
// the file is closed, the wait cursor ends and the user is told that memory
// ran out. Once memory allows, the same file opens.
TEST_F(TimeDocumentMemory, OpenThatRunsOutOfMemoryKeepsTheDocumentAndSaysSo) {
    EXPECT_EXIT(
        {
            Findings found;
            Start({plotted(4)});
            PluginHooks hooks(&doc, &host);
            CKVTCommonData::GetInstatnce().SetFilePath("previous.kvt");
            host.memo.Add("the user's note");
            const int descriptors = open_descriptors();
            // Converted before the limit, as the running program's texts are
            // long before any open.
            const std::string outOfMemory =
                platform::codec::to_cp932("ﾒﾓﾘが不足しているため、ﾌｧｲﾙを開けませんでした。");
            {
                ScopedResponder boxes;
                // Room for the points, but not for them and the buffers the
                // read takes the rows through.
                limit_address_space(raw);
                Open();
                limit_address_space(0);
                std::string said;
                for (const auto& box : boxes.responder.boxes()) said += " \"" + std::string(box.text) + "\"";
                found.check(boxes.responder.boxes().size() == 1 && boxes.responder.boxes()[0].text == outOfMemory,
                            "the open did not say that memory ran out; it said" + said);
            }
            found.check(CKVTCommonData::GetInstatnce().IsXYMode(), "the graph mode changed");
            found.check(CKVTCommonData::GetInstatnce().GetFilePath() == CString("previous.kvt"),
                        "the document's file name changed");
            found.check(doc.GetGraph(0).m_GraphData.GetDPointArraySize(0) == 4 &&
                            host.graphs[0].m_GraphData.GetDPointArraySize(0) == 4,
                        "the document's graph changed");
            found.check(host.memo.GetSize() == 1 && host.memo[0] == CString("the user's note"), "the memo changed");
            found.check(open_descriptors() == descriptors, "the file was left open");
            found.check(host.waitCursors == 0, "the wait cursor did not end");

            ScopedResponder boxes;
            Open();
            found.check(boxes.responder.boxes().empty(), "the second open showed a message");
            CheckTimeGraph(found);
            found.check(host.waitCursors == 0, "the second open's wait cursor did not end");
            found.end();
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- reading plot data: memory -------------------------------------------

class PlotDataMemory : public Document {
protected:
    static constexpr int kRows = 100000;
    void SetUp() override {
        Document::SetUp();
        if (!kAddressSpaceCanBeLimited) {
            GTEST_SKIP() << "the address space cannot be limited under the sanitizer";
        }
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        path = scratch("large_plot_data.csv");
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kRows; ++i) {
            const std::string t = table_number(kSamplingSeconds * i);
            out << t << ',' << table_number(first_wave(i)) << ',' << t << ',' << table_number(second_wave(i))
                << "\r\n";
        }
    }
    void TearDown() override {
        std::remove(path.c_str());
        Document::TearDown();
    }
    // The reads of the test below, in a child whose address space is limited.
    [[noreturn]] void ReadsInAChild() {
        Findings found;
        Start({plotted(4), CGraphInfo()}, 1, 2);
        host.openPath = path.c_str();
        const int descriptors = open_descriptors();
        const std::string outOfMemory =
            platform::codec::to_cp932("ﾒﾓﾘが不足しているため、ﾌｧｲﾙを開けませんでした。");
        const struct {
            const char* name;
            int graph;
            int mode;
        } reads[] = {{"new graph", 1, 0}, {"added plots", 0, 0}, {"replaced plots", 0, 1}};
        for (const auto& read : reads) {
            const std::string in = std::string(" (") + read.name + ")";
            host.readMode = read.mode;
            ScopedResponder boxes;
            // Room for half the points.
            limit_address_space(raw / 2);
            doc.ReadPlotData(read.graph);
            limit_address_space(0);
            std::string said;
            for (const auto& box : boxes.responder.boxes()) said += " \"" + std::string(box.text) + "\"";
            found.check(boxes.responder.boxes().size() == 1 && boxes.responder.boxes()[0].text == outOfMemory,
                        "the read did not say that memory ran out; it said" + said + in);
            found.check(doc.GetGraph(0).m_GraphData.GetPlotCount() == 1 &&
                            doc.GetGraph(0).m_GraphData.GetDPointArraySize(0) == 4 &&
                            host.graphs[0].m_GraphData.GetDPointArraySize(0) == 4,
                        "the graph read into changed" + in);
            found.check(doc.GetGraphCount() < 2 || doc.GetGraph(1).m_GraphData.GetPlotCount() == 0,
                        "the empty graph changed" + in);
            found.check(open_descriptors() == descriptors, "the file was left open" + in);
        }
        ScopedResponder boxes;
        host.readMode = 1;
        doc.ReadPlotData(0);
        found.check(boxes.responder.boxes().empty(), "the read within memory showed a message");
        found.check(doc.GetGraph(0).m_GraphData.GetPlotCount() == 2 &&
                        doc.GetGraph(0).m_GraphData.GetDPointArraySize(1) == kRows,
                    "the read within memory did not give the file's plots");
        found.end();
    }

    std::string path;
    // 16 bytes a point, two plots.
    const std::size_t raw = std::size_t{16} * 2 * kRows;
};

// CSV plot data whose points do not fit in memory, read into a new graph,
// added to a graph's plots or replacing them: the file is closed, the user
// is told that memory ran out, and the document stays as it was. Once memory
// allows, the same file is read.
TEST_F(PlotDataMemory, ReadThatRunsOutOfMemoryKeepsTheDocumentAndSaysSo) {
    EXPECT_EXIT(ReadsInAChild(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
