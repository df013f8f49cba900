// host/model/tests/draw_setting_test.cpp
#include <gtest/gtest.h>

#include <string>

#include "fake_hooks.h"
#include "host/model/draw_setting_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/local_temp_data.h"
#include "host/model/sampling_data_conv_type.h"

namespace {

using model::testing::FakeHooks;
using model::testing::make_graph;
using model::testing::ScopedHooks;

// Tests the draw settings, which hold one slot per wave, and the manager that turns them into
// plots. The helpers wave and waves build numbered sampling items, of type 32 unless told
// otherwise. The first tests work on a local CKVTDrawSettingData: filling it, clearing a page and
// taking over an edited copy. The Restore tests go through the CQVDrawSettingMng singleton, whose
// RestoreWaveData writes its results into the graphs of the fake hooks, so they check both the
// settings and those graphs.
CSamplingDataItem wave(LONG number, LONG type = 32) {
    CSamplingDataItem item;
    item.Create(number, number, CAxisNoInfo(1, 5, "X"), type);
    return item;
}

CSamplingDataList waves(int n, LONG type = 32) {
    CSamplingDataList list;
    for (int i = 0; i < n; ++i) {
        list.Add(wave(i, type));
    }
    return list;
}

TEST(DrawSettingData, InitialiseFillsOneSlotPerWave) {
    CKVTDrawSettingData data;
    data.ClearData();
    data.Initialize(waves(3));
    EXPECT_TRUE(data.IsInitialized());
    EXPECT_TRUE(data.IsEqualSamplDataList(waves(3)));
    EXPECT_FALSE(data.IsEqualSamplDataList(waves(2)));
    for (int s = 0; s < 32; ++s) {
        EXPECT_EQ(data.GetWaveShowFlag(s), s < 3 ? 1 : 0) << s;
        EXPECT_EQ(data.GetConvTypeID(s), s < 3 ? 1 : 0) << s;
    }
    // Slot 3 is the first one without a wave and reports type -1, whereas index 32 below lies past
    // the last slot and throws.
    EXPECT_EQ(data.GetSamplingDataTypeID(3, 0), -1);
    EXPECT_EQ(std::string(data.GetGraphTitleStr()), "SAMPLING DATA");
    EXPECT_THROW(data.GetSettingItemAt(32), CInvalidArgException);
}

TEST(DrawSettingData, ClearPageDataEmptiesOnePage) {
    CKVTDrawSettingData data;
    data.Initialize(waves(20));
    // A page holds 8 slots, so page 2 starts at slot 16 and the waves in 16 to 19 go.
    data.ClearPageData(2);
    for (int s = 0; s < 20; ++s) {
        EXPECT_EQ(data.GetWaveShowFlag(s), s < 16 ? 1 : 0) << s;
    }
    EXPECT_EQ(data.IsPointInLimit(2), 1);
    // 32 slots make pages 0 to 3; page 4 does not exist and the call changes nothing in slot 0.
    data.ClearPageData(4);
    EXPECT_EQ(data.GetWaveShowFlag(0), 1);
}

TEST(DrawSettingData, TakingOverACopySwitchesTheDroopDefault) {
    CKVTDrawSettingData data;
    data.Initialize(waves(6));
    CKVTDrawSettingData copy = data;
    // Slot 5 alone gets another type, so it is the one UpdateData has to flag in changed.
    copy.SetOneData(5, 1, wave(5, 34), CSamplingDataItem(), FindSamplingDataConvType(1));
    CArray<int> changed;
    data.UpdateData(copy, changed);
    EXPECT_EQ(changed[5], 1);
    EXPECT_EQ(changed[4], 0);
    CQVAxisYSetInfo y;
    data.GetAxisYSetInfo(5, y);
    // Taking over type 34 turns the droop flag on with a return width of 50; going back to type 32
    // further down must undo both.
    EXPECT_EQ(y.GetDroopRetFlag(), 1);
    EXPECT_DOUBLE_EQ(y.GetReturnWidth(), 50.0);

    copy.SetOneData(5, 1, wave(5, 32), CSamplingDataItem(), FindSamplingDataConvType(1));
    data.UpdateData(copy, changed);
    data.GetAxisYSetInfo(5, y);
    EXPECT_EQ(y.GetDroopRetFlag(), 0);
    EXPECT_DOUBLE_EQ(y.GetReturnWidth(), 0.0);
}

class Restore : public ::testing::Test {
protected:
    void SetUp() override {
        // Plot 0 has three points 0.001 apart and plot 1 has two, which gives the converted values
        // and point counts below.
        hooks.docGraphs.push_back(make_graph({{{0, 0}, {0.001, 0.002}, {0.002, 0.006}}, {{0, 1}, {1, 2}}}));
        hooks.pluginGraphs.push_back(hooks.docGraphs[0]);
        CQVDrawSettingMng::GetInstance().ClearData();
        CQVDrawSettingMng::GetInstance().Initialize(waves(2));
    }
    void TearDown() override {
        // The manager outlives the test, so its slots are emptied first and SaveAmpSample then
        // runs on the emptied state.
        CQVDrawSettingMng::GetInstance().ClearData();
        CQVDrawSettingMng::GetInstance().SaveAmpSample();
    }
    FakeHooks hooks;
    ScopedHooks scope{hooks};
};

TEST_F(Restore, ConvertsSlotsFromTheirTemporaryFiles) {
    CKVTDrawSettingData& data = CQVDrawSettingMng::GetInstance().GetCurrentData();
    data.SetOneData(0, 1, wave(0), CSamplingDataItem(), FindSamplingDataConvType(4));
    ASSERT_TRUE(CQVDrawSettingMng::GetInstance().RestoreWaveData(1, 1, 1));
    const CGraphData& plots = hooks.docGraphs[0].m_GraphData;
    // The graph started with two plots; the restore brings it to one plot per slot.
    EXPECT_EQ(plots.GetPlotCount(), 32);
    // The step from point 1 to point 2 is 0.006 - 0.002 = 0.004 in 0.001, a rate of 4, and times
    // 60 for the unit per minute that is 240.
    EXPECT_NEAR(plots.GetDPointArray(0, 2).y, 240.0, 1e-9);
    EXPECT_EQ(plots.GetPlotLine(0), 1);
    EXPECT_EQ(plots.GetPlotLine(5), 0);
    EXPECT_EQ(std::string(CQVDrawSettingMng::GetInstance().GetUnitStr(0)), "mm/min");
    EXPECT_EQ(hooks.calls.back(), "UpdateTextViewData 1,0,-1,1");
}

TEST_F(Restore, UnchangedSlotsAreNotConvertedAgain) {
    CQVDrawSettingMng& mng = CQVDrawSettingMng::GetInstance();
    // With the current state saved just before, the restore finds no slot that differs and passes
    // on 32 zeros.
    mng.SaveAmpSample();
    ASSERT_TRUE(mng.RestoreWaveData(0, 0, 1));
    EXPECT_EQ(hooks.lastChanged, std::vector<int>(32, 0));
    // Plots keep what they held; only the display flags follow the slots.
    EXPECT_EQ(hooks.docGraphs[0].m_GraphData.GetDPointArraySize(1), 2);
}

TEST_F(Restore, AMissingTemporaryFileLeavesTheSlotEmptyAndHidden) {
    CKVTDrawSettingData& data = CQVDrawSettingMng::GetInstance().GetCurrentData();
    data.SetOneData(0, 1, wave(0), CSamplingDataItem(), FindSamplingDataConvType(4));
    // This first restore must succeed before the directory goes, so that the failure below comes
    // from the missing files alone.
    ASSERT_TRUE(CQVDrawSettingMng::GetInstance().RestoreWaveData(1, 1, 1));
    CQVLocalTempData::GetInstance().DeleteTempDir();
    CArray<int> all;
    all.SetSize(32);
    data.ApplyDrawSetting(all, 0, 1, 1);
    EXPECT_EQ(hooks.docGraphs[0].m_GraphData.GetDPointArraySize(0), 0);
    EXPECT_EQ(hooks.docGraphs[0].m_GraphData.GetPlotLine(0), 0);
}

TEST_F(Restore, PointLimitOfAPage) {
    CKVTDrawSettingData& data = CQVDrawSettingMng::GetInstance().GetCurrentData();
    // The restore recorded 3 and 2 points for channels 0 and 1 and a longest wave of 3.
    ASSERT_TRUE(CQVDrawSettingMng::GetInstance().RestoreWaveData(1, 1, 1));
    EXPECT_EQ(data.IsPointInLimit(0), 1);
    // 1000000 + 310720 = 1310720 points on the page are still within the limit; the graph with
    // 1000001 has one more and is not.
    CGraphInfo big = make_graph({std::vector<tagDPOINT>(1000000), std::vector<tagDPOINT>(310720)});
    hooks.docGraphs[0] = big;
    hooks.pluginGraphs[0] = make_graph({std::vector<tagDPOINT>(310720)});
    data.SetOneData(1, 0, wave(1), CSamplingDataItem(), FindSamplingDataConvType(1));
    ASSERT_TRUE(CQVDrawSettingMng::GetInstance().RestoreWaveData(0, 0, 0));
    EXPECT_EQ(data.IsPointInLimit(0), 1);
    hooks.docGraphs[0] = make_graph({std::vector<tagDPOINT>(1000001), std::vector<tagDPOINT>(310720)});
    // The restore has to run again after the graph is swapped, because the limit is judged by the
    // counts it records.
    ASSERT_TRUE(CQVDrawSettingMng::GetInstance().RestoreWaveData(0, 0, 0));
    EXPECT_EQ(data.IsPointInLimit(0), 0);
}

}  // namespace
