// The axis setting dialog of the time graph and its slot page: number input,
// the enable table of control signals, the mode radios, tabs, keys, Apply,
// OK and Cancel.
#include <gtest/gtest.h>

#include "dialog_fakes.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/shell/dialogs/axis_setting_dlg.h"
#include "platform/uikit/driver.h"

namespace {

using dialogs::testing::FakeHost;
using dialogs::testing::u8;
using dialogs::testing::wave_graph;
using platform::uikit::Driver;
using A = CAxisSettingDlg;
using P = CAxisPartSettingDlg;

// Opens the dialog under the headless driver and checks its fields, enabled controls, stored
// settings and calls to the host. The AxisSetting fixture prepares the shared common data and a
// fake host before a test runs. A test may then choose another selected wave, opens the dialog for
// a view page and edits it. Several compare the dialog's working axes with the common data, which
// receives them on OK or Apply.
const std::string kRefused = "無効な値が入力されています。";
constexpr LONG kControlInput = 64;

CKVTCommonData& common() { return CKVTCommonData::m_lpcKvtCommData; }

// Ten measured waves, slot 3 a control input; slots 0..3 and 9 drawn in the plug-in's graph.
class AxisSetting : public ::testing::Test {
protected:
    void SetUp() override {
        CSamplingDataList list = dialogs::testing::waves(10);
        list.SetAt(3, dialogs::testing::wave(3, kControlInput));
        // The common data is one object shared by all tests, so the waves of the previous test are
        // cleared before new ones are loaded.
        common().GetDrawSettingMng().ClearData();
        common().GetDrawSettingMng().Initialize(list);
        CQVSamplingTimeData times;
        times.SetSamplingTimeValue(10001, 1, 1);
        common().SetSamplTimeData(times);
        CQVAxisXSetInfo x;
        x.m_iSetMode = 0;
        x.SetDispMinMax(1.0, 0.0);
        common().SetAxisXSetInfo(x);
        for (int s = 0; s < 16; ++s) {
            CQVAxisYSetInfo y;
            // Read first and written back, so that fields other than the mode and range keep what
            // the common data holds.
            common().GetAxisYSetInfo(s, y);
            y.m_iSetMode = 0;
            y.SetDispMinMax(10.0, -10.0);
            common().SetAxisYSetInfo(s, y);
        }
        host.pluginGraphs.push_back(wave_graph(32, {0, 1, 2, 3, 9}));
        host.docGraphs.push_back(wave_graph(32, {0, 1, 2, 3, 9}));
        // The selected wave decides which tab opens; tests that need another one change this
        // before opening the dialog.
        host.selectedWave = 0;
    }
    FakeHost host;
};

struct NumberCase {
    UINT id;
    const char* text;
    bool accepted;
};

// Runs the number test once per case on the prepared fixture, so a value accepted in one case does
// not become the starting value of the next.
class AxisNumbers : public AxisSetting, public ::testing::WithParamInterface<NumberCase> {};

// Whole refers to the text, which must be a number from end to end; 12.5 is accepted.
TEST_P(AxisNumbers, AreWholeNumbersWithAtMostSixDecimals) {
    const NumberCase& c = GetParam();
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    const CString before = driver.text(c.id);
    ASSERT_TRUE(driver.set_text(c.id, c.text));
    // Moving to the name field makes the edited field lose the focus, which starts its check.
    ASSERT_TRUE(driver.focus(A::kName));
    if (c.accepted) {
        EXPECT_TRUE(driver.boxes().empty()) << c.text;
    } else {
        ASSERT_EQ(driver.box_texts(), std::vector<std::string>{kRefused}) << c.text;
        EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, MB_ICONWARNING);
        // A refused entry is answered once and the field gets its former text back.
        EXPECT_EQ(driver.text(c.id), before) << c.text;
    }
}

// Six decimals pass and seven fail. The texts 1-2, 1.2.3 and - use number characters without
// forming a number, while 5000 is a number but is refused as a position.
INSTANTIATE_TEST_SUITE_P(Fields, AxisNumbers, ::testing::Values(
    NumberCase{P::kOneDiv, "0.123456", true}, NumberCase{P::kOneDiv, "0.1234567", false},
    NumberCase{P::kStdVal, "12.5", true}, NumberCase{P::kStdVal, "1-2", false},
    NumberCase{P::kOneDiv, "-2", false},  // the setting refuses a negative division
    NumberCase{P::kStdPos, "1.2.3", false}, NumberCase{P::kStdPos, "5000", false},
    NumberCase{A::kMin, "0.123456", true}, NumberCase{A::kMin, "0.1234567", false},
    NumberCase{A::kOneDiv, "-", false}));

TEST_F(AxisSetting, APageEditGoesThroughTheSettingsChecks) {
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    P& page = dialog.GetPartDlg();
    EXPECT_EQ(dialog.Controls().GetCurSel(A::kTab), 0);
    EXPECT_EQ(u8(dialog.Controls().GetItemText(A::kTab, 0)), "No.1");
    ASSERT_TRUE(driver.set_text(P::kOneDiv, "0.5"));
    ASSERT_TRUE(driver.focus(P::kStdVal));
    // The edit reaches the shown axis when the focus leaves the field, without waiting for OK.
    EXPECT_DOUBLE_EQ(page.GetShownAxis().m_dOneDivVal, 0.5);
    ASSERT_TRUE(driver.spin(P::kSpin, 2));
    // The line starts at 5.0 and two spin steps add two division units, with the unit read from
    // the axis itself.
    EXPECT_DOUBLE_EQ(page.GetShownAxis().m_dStdPos, 5.0 + 2 * page.GetShownAxis().GetOneDivUnit());
    // The spin control has to follow the axis, or its next step would start from an old position.
    EXPECT_EQ(page.Controls().GetPos(P::kSpin), page.GetShownAxis().GetSpiBtnPos());
}

TEST_F(AxisSetting, ChoosingMaximumAndMinimumCentresTheStandardLine) {
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    P& page = dialog.GetPartDlg();
    EXPECT_TRUE(driver.enabled(P::kOneDiv));
    EXPECT_FALSE(driver.enabled(P::kMax));
    // Moves the line away from 5.0 first; otherwise finding it at 5.0 after the mode change would
    // prove nothing.
    ASSERT_TRUE(driver.spin(P::kSpin, 4));
    ASSERT_NE(page.GetShownAxis().m_dStdPos, 5.0);
    ASSERT_TRUE(driver.click(P::kModeMaxMin));
    EXPECT_DOUBLE_EQ(page.GetShownAxis().m_dStdPos, 5.0);
    for (UINT id : {P::kStdPos, P::kStdVal, P::kOneDiv}) EXPECT_FALSE(driver.enabled(id)) << id;
    for (UINT id : {P::kMax, P::kMin}) EXPECT_TRUE(driver.enabled(id)) << id;
    // The width stays disabled in this mode too until its own box is checked.
    EXPECT_FALSE(driver.enabled(P::kReturnWidth));
    ASSERT_TRUE(driver.check(P::kDroopReturn, true));
    EXPECT_TRUE(driver.enabled(P::kReturnWidth));
}

TEST_F(AxisSetting, AControlSignalAxisKeepsOnlyItsStandardPositionAndName) {
    // Slot 3 is the control input made in SetUp, so the dialog opens on its tab.
    host.selectedWave = 3;
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.Controls().GetCurSel(A::kTab), 3);
    for (UINT id : {P::kStdPos, P::kSpin, P::kName, P::kModeStdLine, P::kUnit}) {
        EXPECT_TRUE(driver.enabled(id)) << id;
    }
    for (UINT id : {P::kStdVal, P::kOneDiv, P::kMax, P::kMin, P::kModeMaxMin, P::kExponent, P::kDroopReturn,
                    P::kReturnWidth}) {
        EXPECT_FALSE(driver.enabled(id)) << id;
    }
}

TEST_F(AxisSetting, TabsShowTheirSlotOrAnEmptyPage) {
    // With no wave selected, tab 0 is current but its page is empty, although slot 0 has a drawn
    // wave.
    host.selectedWave = -1;
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.Controls().GetCurSel(A::kTab), 0);
    EXPECT_TRUE(dialog.GetPartDlg().IsCleared());
    EXPECT_EQ(driver.text(P::kMax), "");
    EXPECT_FALSE(driver.enabled(P::kName));

    ASSERT_TRUE(driver.select(A::kTab, 2));
    EXPECT_FALSE(dialog.GetPartDlg().IsCleared());
    EXPECT_TRUE(driver.enabled(P::kName));
    // Choosing a tab also selects its wave in the host and refreshes the views.
    EXPECT_EQ(host.selectedWave, 2);
    EXPECT_EQ(host.calls.back(), "RefreshViews");

    ASSERT_TRUE(driver.select(A::kTab, 5));  // slot 5 holds no drawn wave
    // Wave 5 is among the ten measured but not among the five drawn, so being measured is not
    // enough to fill a page.
    EXPECT_TRUE(dialog.GetPartDlg().IsCleared());
    EXPECT_FALSE(driver.enabled(P::kOneDiv));
}

TEST_F(AxisSetting, ATabLeftKeepsItsEditsUntilOkStoresThem) {
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(P::kName, "axis one"));
    ASSERT_TRUE(driver.set_text(P::kOneDiv, "2"));  // checked when the tab changes
    ASSERT_TRUE(driver.select(A::kTab, 1));
    // GetAxisY returns the dialog's working copy, which has the edits already, while the common
    // data must not show them until OK.
    EXPECT_EQ(dialog.GetAxisY(0).m_strName, "axis one");
    EXPECT_DOUBLE_EQ(dialog.GetAxisY(0).m_dOneDivVal, 2.0);
    CQVAxisYSetInfo stored;
    common().GetAxisYSetInfo(0, stored);
    EXPECT_NE(stored.m_strName, "axis one");
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_EQ(driver.result(), IDOK);
    common().GetAxisYSetInfo(0, stored);
    EXPECT_EQ(stored.m_strName, "axis one");
    EXPECT_DOUBLE_EQ(stored.m_dOneDivVal, 2.0);
}

TEST_F(AxisSetting, CancelDiscardsAndApplyStoresWithoutClosing) {
    {
        // The block ends the cancelled dialog and its driver before the next pair is opened.
        A dialog(1);
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        ASSERT_TRUE(driver.set_text(A::kName, std::string(40, 'n')));
        EXPECT_EQ(driver.text(A::kName).GetLength(), 32);  // names hold at most 32 bytes
        ASSERT_TRUE(driver.set_text(A::kName, "time"));
        ASSERT_TRUE(driver.cancel());
        CQVAxisXSetInfo x;
        common().GetAxisXSetInfo(x);
        EXPECT_NE(x.m_strName, "time");
    }
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(A::kName, "time"));
    // The mode comes first because the maximum field is disabled in the standard line mode.
    ASSERT_TRUE(driver.click(P::kModeMaxMin));
    ASSERT_TRUE(driver.set_text(P::kMax, "50"));
    // No separate focus move follows the typing, so the 50 has to be taken over in the course of
    // this click.
    ASSERT_TRUE(driver.click(A::kApply));
    EXPECT_FALSE(driver.ended());
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    EXPECT_EQ(x.m_strName, "time");
    CQVAxisYSetInfo y;
    common().GetAxisYSetInfo(0, y);
    EXPECT_DOUBLE_EQ(y.m_dMaxVal, 50.0);
    EXPECT_EQ(host.selectedWave, 0);
}

TEST_F(AxisSetting, ApplyOnPageTwoScalesTheSlotsOfThatPage) {
    common().SetActiveGraphViewPages(2);
    host.selectedWave = 9;
    A dialog(2);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(u8(dialog.Controls().GetItemText(A::kTab, 0)), "No.9");
    EXPECT_EQ(u8(dialog.Controls().GetItemText(A::kTab, 7)), "No.16");
    // Page 2 begins at slot 8, so wave 9 opens tab 9 - 8 = 1, whose caption is No.10.
    EXPECT_EQ(dialog.Controls().GetCurSel(A::kTab), 1);
    ASSERT_TRUE(driver.click(A::kApply));
    // The cleared tabs of slots without wave are stored with a zero one-division
    // value and scaled automatically.
    for (int s = 8; s < 16; ++s) {
        CQVAxisYSetInfo y;
        common().GetAxisYSetInfo(s, y);
        EXPECT_FALSE(y.IsAutoScaleSetting()) << s;
    }
    // The page count lives in the shared common data and would otherwise carry over into later
    // tests.
    common().SetActiveGraphViewPages(1);
}

TEST_F(AxisSetting, EnterInAFieldChecksItAndMovesToOkThenCloses) {
    A dialog(1);
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(A::kMin, "0.1234567"));
    // The first Enter checks the field, refuses the seventh decimal and moves the focus to OK
    // without closing.
    ASSERT_TRUE(driver.key(VK_RETURN));
    EXPECT_FALSE(driver.ended());
    EXPECT_EQ(dialog.GetFocus(), static_cast<UINT>(IDOK));
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{kRefused});
    // Now on OK, Enter closes the dialog, which the refused entry no longer prevents because the
    // field was put back.
    ASSERT_TRUE(driver.key(VK_RETURN));
    EXPECT_EQ(driver.result(), IDOK);

    // The same from a field of the slot page, and Escape on OK cancels.
    A second(1);
    Driver other;
    ASSERT_TRUE(other.open(second));
    ASSERT_TRUE(other.set_text(P::kOneDiv, "1"));
    // Escape takes two steps as well: leaving the field comes first, and cancelling needs a second
    // press on OK.
    ASSERT_TRUE(other.key(VK_ESCAPE));
    EXPECT_FALSE(other.ended());
    EXPECT_EQ(second.GetFocus(), static_cast<UINT>(IDOK));
    ASSERT_TRUE(other.key(VK_ESCAPE));
    EXPECT_EQ(other.result(), IDCANCEL);
}

}  // namespace
