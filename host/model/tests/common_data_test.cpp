// host/model/tests/common_data_test.cpp
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_hooks.h"
#include "graph/host_services.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/graph_mode_state.h"
#include "host/model/host_services_impl.h"

namespace {

using model::testing::FakeHooks;
using model::testing::ScopedHooks;

// Exercises the common data singleton: graph mode, pages, menu states, program name, print scale,
// graph deletion and the services it gives to the graph code. FakeHooks takes the place of the
// host application and supplies the tool mode, the printing state and the document's graphs. The
// singleton outlives each test, so the fixture's TearDown puts mode, page and program name back,
// and tests that need another state set it themselves.
CKVTCommonData& data() { return CKVTCommonData::GetInstatnce(); }

class CommonData : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so these calls still meet the fake hooks.
    void TearDown() override {
        data().ChangeGraphMode(0);
        data().SetActiveGraphViewPages(1);
        data().ClearProcessingProgramName();
    }
    FakeHooks hooks;
    // Declared after hooks and therefore destroyed first, so the installed object outlives its
    // registration.
    ScopedHooks scope{hooks};
};

TEST_F(CommonData, NoModeAnswersFalseEverywhere) {
    // A refused mode number leaves no current mode, so the XY query is false as well and not just
    // the time query.
    EXPECT_FALSE(data().ChangeGraphMode(2));
    EXPECT_FALSE(data().IsTimeMode());
    EXPECT_FALSE(data().IsXYMode());
    EXPECT_FALSE(data().CheckEnableMenu(57601));
    EXPECT_TRUE(data().ChangeGraphMode(1));
    EXPECT_TRUE(data().IsTimeMode());
    EXPECT_EQ(data().GetCurrentGraphMode()->GetReadPlotNum(3), 32);
}

TEST_F(CommonData, PagesMapToPlotSlots) {
    data().SetActiveGraphViewPages(3);
    int first = 0;
    int last = 0;
    data().GetPlotIndexFromActivePages(first, last);
    // A page holds 8 slots: page 3 starts at (3 - 1) x 8 = 16 and ends at 23. Text view index 2 on
    // that page is slot 18, and slot 31 belongs to graph 31 / 8 = 3.
    EXPECT_EQ(first, 16);
    EXPECT_EQ(last, 23);
    EXPECT_EQ(data().ConvertTextViewIndexToPlotIndex(2), 18);
    // Pages 0 and 5 are out of range and are ignored, so page 3 stays active.
    data().SetActiveGraphViewPages(0);
    data().SetActiveGraphViewPages(5);
    EXPECT_EQ(data().GetActiveGraphViewPages(), 3);
    EXPECT_EQ(CKVTCommonData::GetGraphNoFromIndex(31), 3);
}

// One menu id with the answer expected in XY mode, in time mode, and in time mode with the cursor
// tool.
struct MenuCase {
    UINT id;
    bool xy;
    bool time;
    bool timeWithCursor;
};

class MenuTable : public CommonData, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTable, EnablesByModeAndCursor) {
    const MenuCase& c = GetParam();
    data().ChangeGraphMode(0);
    EXPECT_EQ(data().CheckEnableMenu(c.id), c.xy);
    data().ChangeGraphMode(1);
    EXPECT_EQ(data().CheckEnableMenu(c.id), c.time);
    // Set last, because the two checks before it need the hooks' initial tool mode.
    hooks.toolMode = 256;
    EXPECT_EQ(data().CheckEnableMenu(c.id), c.timeWithCursor);
}

// The rows cover ids enabled in XY mode only (35117), in time mode only (35145), only with the
// cursor tool (35136), in every state (35084) and in none (35144, 12345).
INSTANTIATE_TEST_SUITE_P(Rows, MenuTable,
                         ::testing::Values(MenuCase{35117, true, false, false}, MenuCase{35145, false, true, true},
                                           MenuCase{35136, false, false, true}, MenuCase{35134, false, false, true},
                                           MenuCase{35144, false, false, false}, MenuCase{35084, true, true, true},
                                           MenuCase{57603, false, true, true}, MenuCase{12345, false, false, false}));

TEST_F(CommonData, ProcessingProgramNameIsCopiedWithinTheBuffer) {
    char buffer[CKVTCommonData::kProgramNameBuffer];
    // The filler makes a stray write visible: without a program name the buffer must stay
    // untouched.
    std::memset(buffer, 'q', sizeof(buffer));
    EXPECT_FALSE(data().GetProcessingProgramName(buffer));
    EXPECT_EQ(buffer[0], 'q');

    data().SetProcessingProgramName("O1234");
    EXPECT_TRUE(data().GetProcessingProgramName(buffer));
    EXPECT_STREQ(buffer, "O1234");

    const std::string longName(700, 'A');
    data().SetProcessingProgramName(longName.c_str());
    // Eight spare bytes behind the buffer show whether the copy runs past its end.
    char guarded[CKVTCommonData::kProgramNameBuffer + 8];
    std::memset(guarded, 'q', sizeof(guarded));
    EXPECT_TRUE(data().GetProcessingProgramName(guarded));
    // The 700 characters are cut to 639, the terminator takes index 639, and index 640 still holds
    // the filler.
    EXPECT_EQ(std::strlen(guarded), 639u);
    EXPECT_EQ(guarded[640], 'q');
    data().ClearProcessingProgramName();
    EXPECT_TRUE(data().GetProcessingProgramName().IsEmpty());
}

TEST_F(CommonData, DrawScaleAppliesOnlyWhilePrinting) {
    // 600 / 96 = 6.25. The scale is stored at once, but GetDrawScale answers 1.0 until the hooks
    // report printing.
    EXPECT_DOUBLE_EQ(data().SetPrintScale(600, 96, 0, 0), 6.25);
    EXPECT_DOUBLE_EQ(data().GetDrawScale(), 1.0);
    hooks.printing = true;
    EXPECT_DOUBLE_EQ(data().GetDrawScale(), 6.25);
}

TEST_F(CommonData, GraphDeleteWithoutInitFlagKeepsDrawSettings) {
    CSamplingDataList list;
    CSamplingDataItem item;
    item.Create(0, 0, CAxisNoInfo(1, 5, "X"), 32);
    list.Add(item);
    CQVDrawSettingMng::GetInstance().Initialize(list);
    data().m_SamplTimeData.SetSamplingTimeValue(100, 1, 6);
    data().ChangeGraphMode(1);
    // With flag 0 the deletion clears the sampling data and returns to XY mode, yet leaves the
    // draw settings initialized.
    data().SetInitSettingDataFlg(0);
    data().OnDeleteGraph(0, 1);
    EXPECT_TRUE(CQVDrawSettingMng::GetInstance().IsInitialized());
    EXPECT_EQ(data().m_SamplTimeData.m_lPointNum, 0);
    EXPECT_TRUE(data().IsXYMode());
    EXPECT_EQ(std::string(data().GetGraphFileName()), "NC");

    // With flag 1 the same call also drops the draw settings, and auto scale is on afterwards.
    data().SetInitSettingDataFlg(1);
    data().OnDeleteGraph(0, 0);
    EXPECT_FALSE(CQVDrawSettingMng::GetInstance().IsInitialized());
    EXPECT_EQ(data().IsAutoScale(), 1);
}

TEST_F(CommonData, GraphHandOverGrowsTheDocument) {
    CGraphInfo graph;
    graph.m_GraphData.MakePlotData(32);
    data().SetGraphInfoInDoc(graph);
    // Asserted, since the next line would index an empty vector if the graph had not been added.
    ASSERT_EQ(hooks.docGraphs.size(), 1u);
    EXPECT_EQ(hooks.docGraphs[0].m_GraphData.GetPlotCount(), 32);
}

TEST_F(CommonData, RegisteredHostServicesAnswerFromTheCommonData) {
    model::register_host_services();
    data().ChangeGraphMode(1);
    data().SetActiveGraphViewPages(2);
    graph::HostServices& services = graph::host_services();
    EXPECT_TRUE(services.IsTimeMode());
    EXPECT_EQ(services.GetActiveGraphViewPages(), 2);
    services.PixelCacheInitialize(1, 3);
    services.PixelCacheAdd(1, 3, POINT{40, 5}, 7);
    _stPixelPoint found{};
    // The search point is one pixel off in x and five in y and still finds the entry.
    EXPECT_TRUE(data().GetPixelDataMngRef().SearchPixelPointData(1, 3, POINT{41, 0}, found));
    EXPECT_EQ(found.m_iSampleIndex, 7);
    // Null brings back the default services, which answer false although mode 1 is still set in
    // the common data.
    graph::set_host_services(nullptr);
    EXPECT_FALSE(graph::host_services().IsTimeMode());
}

}  // namespace
