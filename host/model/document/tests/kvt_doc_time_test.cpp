// The time graph's commands: default scales, zoom limits, pages, the text
// view's table and the droop display setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commfunc/file_ctrl.h"
#include "commfunc/common_calc.h"
#include "host/model/axis_set_info.h"
#include "host/model/common_data.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/document/tests/test_data.h"
#include "host/model/draw_setting_mng.h"
#include "platform/profile.h"

namespace {

// Stands in for the window around the document: it counts redraws, records what the droop dialog
// was opened with and answers it from preset fields.
class TimeHost : public document::testing::OneGraphHost {
public:
    void RedrawGraph() override { ++redraws; }
    bool AskDroopReturn(int& flag, double& width, double defaultWidth) override {
        // flag and width carry values both ways, so what the document passed in is recorded before
        // the preset answer overwrites it.
        askedFlag = flag;
        askedWidth = width;
        askedDefault = defaultWidth;
        flag = answerFlag;
        width = answerWidth;
        return answer;
    }

    int redraws = 0;
    // Neither 0 nor 1, so a dialog that was not opened cannot look like one opened with a flag.
    int askedFlag = -1;
    double askedWidth = 0.0;
    double askedDefault = 0.0;
    bool answer = true;
    int answerFlag = 0;
    double answerWidth = 12.5;
};

class TimeGraph : public ::testing::Test {
protected:
    void SetUp() override {
        common().ChangeGraphMode(1);
        common().SetActiveGraphViewPages(1);
        // The 32 slots make four pages of eight. They must exist before Wave adds points to one.
        host.graph.m_GraphData.MakePlotData(32);
        doc.StartPluginIntoDocument(32772);
    }
    // The common data is a singleton that outlives the fixture, so page and mode are put back for
    // the tests that follow.
    void TearDown() override {
        common().SetActiveGraphViewPages(1);
        common().ChangeGraphMode(0);
    }
    static CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }
    // Adds points at times 0, dt, 2 dt and so on, then syncs the document. Three values at dt 0.5
    // end at 1.0. A second call for a slot appends to its points.
    void Wave(int slot, std::vector<double> ys, double dt = 0.001) {
        for (std::size_t i = 0; i < ys.size(); ++i) {
            host.graph.m_GraphData.AddDPointArray(slot, {dt * double(i), ys[i]});
        }
        doc.SyncGraphsWithPlugin(true);
    }
    // Gives a copy; a change to it counts only after SetAxisYSetInfo, as in the zoom test.
    CQVAxisYSetInfo Y(int slot) {
        CQVAxisYSetInfo y;
        common().GetAxisYSetInfo(slot, y);
        return y;
    }

    // Must stay ahead of doc, which is built with its address and is destroyed before it.
    TimeHost host;
    CKVTDoc doc{&host};
};

TEST_F(TimeGraph, DefaultScalesFollowTheWaveAndThePagePosition) {
    Wave(0, {0.0, 0.0, 0.0});
    Wave(9, {1.0, -3.3, 2.0}, 0.5);
    doc.SetDefaultWaveScales(1);
    EXPECT_DOUBLE_EQ(Y(0).m_dOneDivVal, 10.0);  // a wave of constant 0
    EXPECT_DOUBLE_EQ(Y(0).m_dStdPos, 2.0);
    // The expected position is 2 plus the slot's place on its page: slot 9 has place 1 and gives
    // 3, slot 5 gives 7.
    EXPECT_DOUBLE_EQ(Y(9).m_dStdPos, 3.0);  // second slot of page 2
    // The scale comes from the largest magnitude, here 3.3 from the negative sample -3.3.
    EXPECT_DOUBLE_EQ(Y(9).m_dOneDivVal, CommFunc::CCommonCalc::CalcValidDigit(3.3, 2));
    EXPECT_DOUBLE_EQ(Y(9).m_dActOneDivVal, Y(9).m_dOneDivVal);
    EXPECT_DOUBLE_EQ(Y(5).m_dActStdPos, 7.0);  // a slot without data: only its full position
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    EXPECT_DOUBLE_EQ(x.m_dMinVal, 0.0);
    EXPECT_DOUBLE_EQ(x.m_dDataEnd, CommFunc::CCommonCalc::CalcValidDigit(1.0, 2));
    EXPECT_EQ(host.redraws, 1);
}

TEST_F(TimeGraph, VerticalZoomStopsAtTheIntegerRangeAndAtOneMillionth) {
    Wave(0, {1.0, 2.0});
    doc.SetDefaultWaveScales(0);
    // The vertical zoom takes no slot; it works on the wave selected here.
    doc.GetTextViewData().SelectWave(0, -1);
    struct Case {
        double oneDiv;
        double stdPos;
        double factor;
        bool changes;
    } cases[] = {
        {1.0, 2.0, 2.0, true},
        {1.0, 2.0, 0.5, true},
        {1.5e-6, 2.0, 0.5, false},  // would fall below 1e-6
        {2.0e8, 9.0, 2.0, false},   // twice the maximum would pass 2147483647
        {1.0e8, 9.0, 2.0, true},
    };
    for (const Case& c : cases) {
        CQVAxisYSetInfo y = Y(0);
        y.m_dStdPos = c.stdPos;
        double value = c.oneDiv;
        ASSERT_TRUE(y.SetOneDivVal(value, 1));
        common().SetAxisYSetInfo(0, y);
        doc.ZoomWaveVertically(c.factor);
        // A refused zoom leaves the old value and does not clamp: 1.5e-6 stays 1.5e-6 and does not
        // become 1e-6.
        EXPECT_DOUBLE_EQ(Y(0).m_dOneDivVal, c.changes ? c.oneDiv * c.factor : c.oneDiv)
            << c.oneDiv << " x " << c.factor;
    }
}

TEST_F(TimeGraph, TimeAxisZoomOutStopsAtHundredTimesTheDataEndAndForNegativeStarts) {
    Wave(0, {1.0, 2.0, 3.0}, 0.5);
    struct Case {
        double minimum;
        double maximum;
        double dataEnd;
        double expectedMax;
    } cases[] = {
        {0.0, 1.0, 1.0, 2.0},
        {0.0, 60.0, 1.0, 60.0},   // 120 would pass 100 x the data end
        {-1.0, 1.0, 1.0, 1.0},    // a negative start is not zoomed
    };
    for (const Case& c : cases) {
        CQVAxisXSetInfo x;
        common().GetAxisXSetInfo(x);
        x.m_dMinVal = c.minimum;
        x.m_dMaxVal = c.maximum;
        x.m_dDataEnd = c.dataEnd;
        common().SetAxisXSetInfo(x);
        doc.ZoomTimeAxis(2.0);
        common().GetAxisXSetInfo(x);
        // The refused 120 leaves the maximum at 60, not at the limit of 100.
        EXPECT_DOUBLE_EQ(x.m_dMaxVal, c.expectedMax) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(TimeGraph, PagesOutsideOneToFourAreIgnored) {
    // Starting from page 2 shows that 5 and 0 are ignored, since a clamp to 4 or 1 would change
    // it.
    doc.SetActivePage(2);
    EXPECT_EQ(common().GetActiveGraphViewPages(), 2);
    doc.SetActivePage(5);
    doc.SetActivePage(0);
    EXPECT_EQ(common().GetActiveGraphViewPages(), 2);
}

TEST_F(TimeGraph, TextTableListsTheEffectiveWavesOfThePageAndSelectsTheLowest) {
    Wave(2, {1.0, -4.0});
    Wave(3, {0.5, 0.25});
    common().GetDrawSettingMng().GetCurrentData().SetDispMinMax(1);
    doc.UpdateTextViewData(0, 0, -1, 1);
    // Switched off before the first assertion, because a failing ASSERT returns at once and would
    // leave the shared setting on.
    common().GetDrawSettingMng().GetCurrentData().SetDispMinMax(0);
    CTextViewData& text = doc.GetTextViewData();
    int slot = -1;
    ASSERT_TRUE(text.GetSelectedWave(slot));
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(text.GetRow(2).strWaveNo, CString("No.3"));
    // Slot 2 holds 1.0 and -4.0, hence 5; its label is No.3 because slots count from 0 and wave
    // numbers from 1.
    EXPECT_EQ(text.GetRow(2).strPeakToPeak, CString("  P-P  : 5.000000"));
    EXPECT_EQ(text.GetRow(3).strMax, CString("  Max  : 0.500000"));
    EXPECT_TRUE(text.GetRow(1).strWaveNo.IsEmpty());
    CString line;
    text.GetLine(1, line);
    EXPECT_EQ(line, CString("No.1 - 8"));
}

TEST_F(TimeGraph, DroopDisplaySettingReadsItsDefaultsAndWritesTheAnswer) {
    const CString ini = CommFunc::CFileCtrl::GetLocalDirPath() + "KVT.ini";
    WritePrivateProfileString("GraphSetting", "Droop_Return", "1x", ini);
    doc.OnDroopDisplaySetting();
    EXPECT_EQ(host.askedFlag, 1);  // not all digits
    // The test writes no width, so the default of 50 is expected only while KVT.ini holds no
    // Droop_Return_Width.
    EXPECT_DOUBLE_EQ(host.askedWidth, 50.0);
    EXPECT_DOUBLE_EQ(host.askedDefault, 50.0);
    char value[32] = {};
    GetPrivateProfileString("GraphSetting", "Droop_Return", "", value, sizeof value, ini);
    EXPECT_STREQ(value, "0");
    GetPrivateProfileString("GraphSetting", "Droop_Return_Width", "", value, sizeof value, ini);
    EXPECT_STREQ(value, "12.500000");
    // The second opening must start from the stored answer, 0 and 12.5, both different from the
    // defaults seen first.
    doc.OnDroopDisplaySetting();
    EXPECT_EQ(host.askedFlag, 0);
    EXPECT_DOUBLE_EQ(host.askedWidth, 12.5);
}

}  // namespace
