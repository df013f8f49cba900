// host/model/tests/axis_setting_test.cpp
#include <gtest/gtest.h>

#include <string>

#include "host/model/axis_set_info.h"
#include "host/model/common_data.h"
#include "host/model/sampling_data_type.h"

namespace {

// Checks the range arithmetic of the X and Y axes and the times derived from the sampling ticks.
// The X axis takes its limits from the sampling data in the shared common data, so the fixture
// puts a 1 ms cycle and a 2 s total there and restores the saved copy afterwards. The Y axis tests
// need no fixture and mostly start from y_axis().
class TimeAxis : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CKVTCommonData::GetInstatnce().m_SamplTimeData;
        CQVSamplingTimeData& time = CKVTCommonData::GetInstatnce().m_SamplTimeData;
        // Written straight to the fields to get round numbers that the tick formula would not
        // give.
        time.m_dSamplCycle = 0.001;
        time.m_dSamplTime = 2.0;
    }
    void TearDown() override { CKVTCommonData::GetInstatnce().m_SamplTimeData = saved_; }
    CQVSamplingTimeData saved_;
};

TEST_F(TimeAxis, ZoomHalvesTheSpanAndKeepsTheStart) {
    CQVAxisXSetInfo x;
    ASSERT_TRUE(x.SetDispMinMax(10, 0));
    // The axis has ten divisions, so a span of 10 gives 1 each, and 5 after the zoom gives 0.5.
    EXPECT_DOUBLE_EQ(x.m_dOneDivVal, 1.0);
    ASSERT_TRUE(x.ExecuteHZoomIn());
    EXPECT_DOUBLE_EQ(x.m_dMaxVal, 5);
    EXPECT_DOUBLE_EQ(x.m_dMinVal, 0);
    EXPECT_DOUBLE_EQ(x.m_dOneDivVal, 0.5);
}

TEST_F(TimeAxis, LimitsFollowTheSamplingTime) {
    CQVAxisXSetInfo x;
    // With 2 s of data sampled every 1 ms, the refused cases are an end at 250, a span of half a
    // cycle and a start after the last point.
    EXPECT_FALSE(x.SetDispMinMax(250, 0));
    EXPECT_FALSE(x.SetDispMinMax(0.0005, 0));
    EXPECT_FALSE(x.SetDispMinMax(3, 2.5));
    // Equal limits of 0 are accepted, unlike the short span above.
    EXPECT_TRUE(x.SetDispMinMax(0, 0));
    double tooSmall = 0.00005;
    EXPECT_FALSE(x.SetOneDivVal(tooSmall, 0));
    double fine = 0.1;
    EXPECT_TRUE(x.SetOneDivVal(fine, 0));
    // Ten divisions of 0.1 counted from the start at 0.
    EXPECT_DOUBLE_EQ(x.m_dMaxVal, 1.0);
}

TEST_F(TimeAxis, AutoScaleRaisesTheSpanToTwoDigits) {
    CQVAxisXSetInfo x;
    x.ResetAutoScaleInfo(1.2345);
    // The second digit is raised, not rounded to the nearest: 1.2345 becomes 1.3 and not 1.2.
    EXPECT_DOUBLE_EQ(x.m_dMaxVal, 1.3);
    EXPECT_DOUBLE_EQ(x.m_dOneDivVal, 0.13);
    EXPECT_DOUBLE_EQ(x.m_dMinVal, 0);
    EXPECT_DOUBLE_EQ(x.m_dDataEnd, 1.3);
    // Assigned through the base, as Graph copies it.
    CQVAxisXSetInfo copy;
    // The cast selects the base's assignment, and the axis state has to survive that route.
    static_cast<CQVAxisSetInfo&>(copy) = x;
    EXPECT_DOUBLE_EQ(copy.m_dActMaxVal, 1.3);
    EXPECT_EQ(copy.m_iSetMode, 1);
}

// Gives a position axis with 1 per division and the standard line at 5, hence a range of -5 to 5.
CQVAxisYSetInfo y_axis() {
    CQVAxisYSetInfo y;
    LONG ctrl = 0;
    y.SetSamplDataType(CreateSamplingDataType(32, ctrl));
    double one = 1.0;
    y.m_dStdPos = 5.0;
    EXPECT_TRUE(y.SetOneDivVal(one, 0));
    return y;
}

TEST(YAxis, StandardLineMovesTheRangeInSteps) {
    CQVAxisYSetInfo y = y_axis();
    EXPECT_DOUBLE_EQ(y.m_dMaxVal, 5);
    EXPECT_DOUBLE_EQ(y.m_dMinVal, -5);
    // The position is cut down to the kind's step of 0.5: 6.2 holds 12 whole steps, which is 6.0.
    // The range moves along and keeps its span of 10.
    EXPECT_TRUE(y.SetStdPos(6.2));
    EXPECT_DOUBLE_EQ(y.m_dStdPos, 6.0);
    EXPECT_DOUBLE_EQ(y.m_dMaxVal, 6);
    EXPECT_DOUBLE_EQ(y.m_dMinVal, -4);
    EXPECT_DOUBLE_EQ(y.m_dStdVal, 0);
    CQVAxisYSetInfo same = y_axis();
    // 5.3 holds 10 whole steps, so it falls back to 5.0 and the range stays put.
    EXPECT_TRUE(same.SetStdPos(5.3));
    EXPECT_DOUBLE_EQ(same.m_dMaxVal, 5);
    EXPECT_EQ(same.GetSpiBtnPos(), 2010);
    EXPECT_FALSE(same.SetStdPos(1000.5));
    // The refused position above has left the old one in place.
    EXPECT_EQ(std::string(same.GetStdPosStr()), "5.0");
}

TEST(YAxis, OneDivisionIsClampedOnlyWhenAsked) {
    CQVAxisYSetInfo y = y_axis();
    double big = 3e8;
    // With flag 0 a value too large is refused and the caller's variable stays as it was.
    EXPECT_FALSE(y.SetOneDivVal(big, 0));
    EXPECT_DOUBLE_EQ(big, 3e8);
    y.m_dStdPos = 0.0;
    EXPECT_TRUE(y.SetOneDivVal(big, 1));
    // With flag 1 the limit is written back through the reference; it is 2147483647 / 10.
    EXPECT_DOUBLE_EQ(big, 214748364.7);
    EXPECT_DOUBLE_EQ(y.m_dOneDivVal, 214748364.7);
    double negative = -1;
    // Clamping works only downwards from too large a value; a negative one is refused even with
    // flag 1.
    EXPECT_FALSE(y.SetOneDivVal(negative, 1));
}

TEST(YAxis, DroopReturnSettings) {
    CQVAxisYSetInfo y;
    EXPECT_FALSE(y.SetReturnWidth(-1));
    EXPECT_TRUE(y.SetReturnWidth(20));
    CQVAxisYSetInfo other = y;
    EXPECT_FALSE(y.IsChangeDrpRetSet(other));
    other.SetDefaultDroopReturn();
    EXPECT_TRUE(y.IsChangeDrpRetSet(other));
    y.SetDroopRetFlag(1);
    EXPECT_TRUE(y.IsChangeDrpRetSet(other));
    y.SetReturnWidth(50);
    // Flag 1 and width 50 together equal the defaults; with width 20 the settings still counted as
    // changed.
    EXPECT_FALSE(y.IsChangeDrpRetSet(other));
}

TEST(SamplingTime, CycleAndTotalTimeFromTheTicks) {
    CQVSamplingTimeData time;
    time.SetSamplingTimeValue(1001, 1, 4);
    // 2^4 = 16 ticks of 125/9 microseconds make about 222.2 microseconds, and 1000 such cycles
    // about 0.2222 s.
    EXPECT_NEAR(time.GetSamplCycleTime(), 16 * 125.0 / 9 / 1e6, 1e-15);
    EXPECT_NEAR(time.GetSamplingTime(), 0.2222222, 1e-6);
    EXPECT_EQ(std::string(time.GetSamplingCycleStr()), "0.2ms");
    EXPECT_EQ(std::string(time.GetSamplingTimeStr()), "0.2222s");
}

}  // namespace
