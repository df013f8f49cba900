// The wizard's own parts over the NC interface library on the simulated NC:
// its KVT.ini sections completing themselves, the overshoot-limit page and
// the target dialogs driven headless, and the gains shared by interpolating axes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/codec.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/placegain/position_sheet.h"
#include "plugins/placegain/select_dlg_details.h"
#include "plugins/placegain/select_info_dlg.h"
#include "sim_fixture.h"

namespace {

using placegain::CPositionSheet;
using platform::uikit::Driver;

// Drives the position sheet and its dialogs headless against a simulated NC, and checks what they
// leave in the ini file, the servo parameters and the dialog records. Tests that use the sheet
// call Setup() first, because it reads and completes the settings, and only then change m_aTarget.
// The job tests go on to KeepBeforeTuning(), BuildTargetTuning() and Run(), and compare the
// parameters with a snapshot taken at the start. The dialog tests register their steps with
// on_modal before the call that opens the dialog, since that call returns only when the dialog has
// closed.
class Wizard : public pgtest::TuningOnSimulatedNc {
protected:
    // Reads through a fresh accessor, so a check sees the stored text and not the sheet's own
    // copy. The result is a std::string, so EXPECT_EQ compares characters and not pointers.
    std::string Ini(const char* section, const char* key) {
        CString value;
        framework::CKvtIniAccessor().GetString(section, key, value);
        return value.GetString();
    }
    CPositionSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

TEST_F(Wizard, SettingsCompleteThemselvesAndKeepTheirForms) {
    const framework::CKvtIniAccessor ini;
    // These four values must be in the file before Setup() reads it: a selection state that is
    // neither 0 nor 1, a value with a fraction, a switch that is no number and a limit that is no
    // number. Each one comes back in another form below.
    ini.WriteString("PlaceGain_Axis", "AxisState1", "2");
    ini.WriteString("PlaceGain_Adjust", "AfterFastVal1", "60.5");
    ini.WriteString("CommonSetting", "ShowGraph", "x");
    ini.WriteString("PlaceGain_Adjust", "LimitVal2", "abc");
    ASSERT_EQ(sheet.Setup(), 1);
    // Every key of every NC axis, with its default.
    for (int n = 0; n < 3; ++n) {
        // The number at the end of a key is the zero-based axis index, so AfterFast1 belongs to
        // m_aTarget[1].
        for (const char* key : {"AxisAdjust", "AfterFast", "AfterFastSet", "AfterCut", "BeforeCut", "Dwell",
                                "AdjustBasis"})
            EXPECT_FALSE(Ini("PlaceGain_Adjust", (key + std::to_string(n)).c_str()).empty()) << key << n;
    }
    EXPECT_EQ(Ini("PlaceGain_Adjust", "AfterFast0"), "1");
    EXPECT_EQ(Ini("PlaceGain_Adjust", "LimitVal0"), "47");
    EXPECT_EQ(Ini("PlaceGain_Adjust", "AfterCutVal0"), "57");
    // The comparison is on text: these defaults are stored with six decimals, while
    // OvershootTolerance keeps its exponent form. A change of number format fails here even if the
    // value stays the same.
    EXPECT_EQ(Ini("PlaceGain_Adjust", "OvershotAclG0:0"), "4.000000");
    EXPECT_EQ(Ini("PlaceGain_Adjust", "OvershotAclG1:0"), "3.000000");
    EXPECT_EQ(Ini("PlaceGain_Adjust", "PosGainMax"), "100.000000");
    EXPECT_EQ(Ini("OvershootTuning", "OvershootTolerance"), "0.5e-6");
    EXPECT_DOUBLE_EQ(sheet.m_Settings.overshootTolerance, 0.5e-6);
    EXPECT_EQ(Ini("CommonSetting", "ShowGraph"), "1") << "a switch of another text counts as missing";
    EXPECT_EQ(sheet.m_aTarget[1].m_nSelected, 1) << "AxisState 2 selects like 1";
    // The stored 60.5 is held as the whole number 60.
    EXPECT_EQ(std::string(sheet.m_aTarget[1].GetAfterFastVal().GetString()), "60");
    // A limit that is no number reads as 0, which the tuning then refuses.
    EXPECT_EQ(std::string(sheet.m_aTarget[2].GetLimitVal().GetString()), "0");
    // Saving writes the values as the sheet holds them, so the file gets 1 in place of 2 and 60 in
    // place of 60.5.
    sheet.SaveSettings();
    EXPECT_EQ(Ini("PlaceGain_Axis", "AxisState1"), "1");
    EXPECT_EQ(Ini("PlaceGain_Adjust", "AfterFastVal1"), "60");
}

TEST_F(Wizard, BadLimitTextEndsTheJobWith259BeforeAnyWrite) {
    // Taken before Setup(), so a parameter written by Setup() itself would also show in the final
    // comparison.
    const std::string before = parameter_snapshot();
    ASSERT_EQ(sheet.Setup(), 1);
    sheet.m_aTarget[0].m_nSelected = 1;
    // AdjustBasis gives a reference into the target, so the assignment changes m_aTarget[0]
    // itself.
    CPositionSheet::AdjustBasis(sheet.m_aTarget[0]) = 1;
    // 0 is also what a limit text such as "abc" is read as, so this covers both a typed zero and
    // an unreadable limit.
    sheet.m_aTarget[0].m_strLimitVal = "0";
    sheet.KeepBeforeTuning();
    auto job = sheet.BuildTargetTuning(0);
    EXPECT_EQ(job->Run(), placegain::kResultBadSettings);
    // Both checks are needed: a job could change a parameter without starting a program, or start
    // one and put the parameters back.
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The program page leaves 0 for a program whose first line gives no length:
// the after-interpolation cutting feed's here, the second mode that runs.
// The axis is refused before its first mode moves it.
TEST_F(Wizard, AMeasuringProgramWithoutItsLengthEndsTheJobWith259BeforeAnyRun) {
    const std::string before = parameter_snapshot();
    ASSERT_EQ(sheet.Setup(), 1);
    framework::CAdjustInfo& target = sheet.m_aTarget[0];
    target.m_nSelected = 1;
    target.m_anFeedMode[0] = 1;  // after-interpolation rapid traverse
    target.m_anFeedMode[1] = 1;  // after-interpolation cutting feed
    // Each program gets a length first, so the two zeros set below are the only possible cause of
    // the refusal.
    for (double& seconds : sheet.m_adSamplingTime) seconds = 2.0;
    const int cuttingMeasured[] = {3, 4};  // G1aa, G1ab: with and without dwell
    for (const int program : cuttingMeasured) sheet.m_adSamplingTime[program] = 0.0;
    sheet.KeepBeforeTuning();
    auto job = sheet.BuildTargetTuning(0);
    EXPECT_EQ(job->Run(), placegain::kResultBadSettings);
    // The rapid traverse mode comes first and has its lengths. That it did not run either shows
    // that the lengths of the later mode are checked before the first one starts.
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(Wizard, InterpolatingTargetsShareTheSmallestGains) {
    ASSERT_EQ(sheet.Setup(), 1);
    // The expected values all come from the smaller gain, 38: PGN2 is 38 * 8 / 3 = 101 in integer
    // division and VQJC is 38 * 6 = 228. The other axis starts with 47, 125 and 282, so each of
    // its three parameters has to come down.
    const int gains[] = {47, 38};
    for (int i = 0; i < 2; ++i) {
        sheet.m_aTarget[i].m_nSelected = 1;
        sheet.m_aTarget[i].m_nInterpolation = 1;
        ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, i, "PGN1", gains[i]), 0);
        ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, i, "PGN2", gains[i] * 8 / 3), 0);
        ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, i, "VQJC", gains[i] * 6), 0);
    }
    // The third axis has a PGN1 of 33, below both targets. If it were counted, the shared gain
    // would come out as 33 and not 38.
    sheet.m_aTarget[2].m_nSelected = 0;
    sheet.EqualizeInterpolatedAxes();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Servo(i, "PGN1"), 38);
        EXPECT_EQ(Servo(i, "PGN2"), 101);
        EXPECT_EQ(Servo(i, "VQJC"), 228);
    }
    EXPECT_EQ(Servo(2, "PGN1"), 33) << "an axis that is no target keeps its gains";
}

// Starts from a sheet that is already set up, with two selected targets and one known limit. The
// limit is set before the page opens, so the test can look for 2.5 in the grid without typing it.
class LimitPage : public Wizard {
protected:
    void SetUp() override {
        Wizard::SetUp();
        ASSERT_EQ(sheet.Setup(), 1);
        for (int i = 0; i < 2; ++i) sheet.m_aTarget[i].m_nSelected = 1;
        sheet.m_adAccLimit[0][0] = 2.5;
    }
    // Row 1 is the first target and row 2 the second, with the axis name in column 0. Column 1
    // edits m_adDecLimit[0] and column 3 shows m_adAccLimit[0]; the second index of both arrays is
    // the target, so row 2 goes with index 1.
    CGridModel& Grid() { return *driver.controls(placegain::IDC_LIMIT_GRID).Grid(placegain::IDC_LIMIT_GRID); }
    Driver driver;
};

TEST_F(LimitPage, ChecksEditsAndCopiesTheFirstTargetsLimits) {
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SetPage));
    // Only after-interpolation G0: the G1 columns are greyed and read-only.
    EXPECT_TRUE(Grid().IsItemReadOnly(1, 2));
    EXPECT_TRUE(Grid().IsItemReadOnly(1, 4));
    EXPECT_FALSE(Grid().IsItemReadOnly(1, 3));
    EXPECT_EQ(std::string(Grid().GetItemText(1, 3).GetString()), "2.5");
    // A refusal names the cell and the range, and keeps the old value.
    const std::string name(Grid().GetItemText(2, 0).GetString());
    const double kept = sheet.m_adDecLimit[0][1];
    // The list has a value on each side of the range, plain words, and two numbers with a blank
    // between them. "nan" needs its own case because number parsers such as strtod accept it, and
    // a test like value < 0 || value > 10000 is false for it.
    for (const char* bad : {"10001", "-1", "x", "abc", "nan", "1 0"}) {
        SCOPED_TRACE(bad);
        const std::size_t shown = driver.boxes().size();
        EXPECT_FALSE(driver.edit_cell(placegain::IDC_LIMIT_GRID, 2, 1, bad));
        // This has to stop the test: without a new box, back() would read the message of the
        // previous value, or read from an empty list.
        ASSERT_EQ(driver.boxes().size(), shown + 1);
        EXPECT_EQ(driver.box_texts().back(), "E005 入力値が不正です｡\n" + platform::codec::to_utf8(name) +
                                                 "軸 停止時 早送り(G00) [um]: " + bad +
                                                 "\n0～10000の値を設定してください。");
        EXPECT_DOUBLE_EQ(sheet.m_adDecLimit[0][1], kept);
    }
    // Both ends belong to the range: 10000 is taken here and 0 further down.
    EXPECT_TRUE(driver.edit_cell(placegain::IDC_LIMIT_GRID, 2, 1, "10000"));
    EXPECT_DOUBLE_EQ(sheet.m_adDecLimit[0][1], 10000.0);
    // Blanks typed around a number are no part of it.
    EXPECT_TRUE(driver.edit_cell(placegain::IDC_LIMIT_GRID, 2, 1, " 12.5 "));
    EXPECT_DOUBLE_EQ(sheet.m_adDecLimit[0][1], 12.5);
    EXPECT_EQ(std::string(Grid().GetItemText(2, 1).GetString()), "12.5");
    EXPECT_TRUE(driver.edit_cell(placegain::IDC_LIMIT_GRID, 2, 1, "0"));
    // "Use the first target's values for all": row 2 takes 2.5 and is read-only.
    ASSERT_TRUE(driver.click(placegain::IDC_TOP_ONLY));
    EXPECT_DOUBLE_EQ(sheet.m_adAccLimit[0][1], 2.5);
    EXPECT_EQ(std::string(Grid().GetItemText(2, 3).GetString()), "2.5");
    EXPECT_TRUE(Grid().IsItemReadOnly(2, 3));
    // The option is still on, so typing in row 1 also changes the second target, whose limit was 0
    // until now.
    EXPECT_TRUE(driver.edit_cell(placegain::IDC_LIMIT_GRID, 1, 1, "1.25"));
    EXPECT_DOUBLE_EQ(sheet.m_adDecLimit[0][1], 1.25);
}

TEST_F(Wizard, TargetDialogOffersWhatTheMachineAndTheFeedModesAllow) {
    ASSERT_EQ(sheet.Setup(), 1);
    Driver driver;
    placegain::CSelectInfoDlg dialog;
    // The steps run while EditEntry has the dialog open. An ASSERT that fails in here leaves only
    // this lambda, and the checks after EditEntry still run.
    driver.on_modal(placegain::IDD_SELECT_INFO, [](Driver& d) {
        // A lathe project: the before-interpolation modes are off and disabled.
        EXPECT_FALSE(d.enabled(placegain::IDC_BEFORE_FAST));
        EXPECT_FALSE(d.enabled(placegain::IDC_BEFORE_CUT));
        EXPECT_TRUE(d.enabled(IDOK));
        ASSERT_TRUE(d.check(placegain::IDC_INTERP, true));
        // This switches off the one feed mode that was on. With none left, OK, the details and the
        // limit basis are disabled, and the interpolation check set one step earlier is cleared.
        ASSERT_TRUE(d.check(placegain::IDC_AFTER_FAST, false));
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_FALSE(d.enabled(placegain::IDC_DETAILS));
        EXPECT_FALSE(d.enabled(placegain::IDC_BASIS_LIMIT));
        EXPECT_EQ(d.controls(placegain::IDC_INTERP).GetCheck(placegain::IDC_INTERP), 0);
        ASSERT_TRUE(d.check(placegain::IDC_AFTER_CUT, true));
        // The box is only offered and not clicked, so the two dwell settings checked after the
        // dialog are still the defaults.
        EXPECT_TRUE(d.enabled(placegain::IDC_DWELL_OFF));
        ASSERT_TRUE(d.click(placegain::IDC_BASIS_LIMIT));
        ASSERT_TRUE(d.click(IDOK));
    });
    EXPECT_EQ(dialog.EditEntry(sheet.m_aTarget, 0, placegain::kGainTable, placegain::kGainTableCount, -1), 1);
    const framework::CAdjustInfo& x = sheet.m_aTarget[0];
    EXPECT_EQ(x.m_nSelected, 1);
    EXPECT_EQ(x.m_anFeedMode[0], 0);
    EXPECT_EQ(x.m_anFeedMode[1], 1);
    EXPECT_EQ(x.m_anSetting8[0], 1) << "dwell on by default";
    EXPECT_EQ(x.m_anSetting8[1], 1);
    // Nothing was typed for the limit, so this is the default that Setup() fills in.
    EXPECT_EQ(std::string(x.GetLimitVal().GetString()), "47");
}

// The OK rule follows the typing: an emptied value turns OK off, and a value
// typed back turns it on again while the edit still has the focus.
TEST_F(Wizard, DetailDialogsOkFollowsEachEdit) {
    Driver driver;
    placegain::DetailsRecord record;
    // The fields are the feed mode, its own switch and the value as text. An edit can be typed in
    // only when the first two are on.
    record.modes[0] = {1, 1, "57"};
    record.choices = placegain::kGainTable;
    record.choiceCount = placegain::kGainTableCount;
    record.limit = "47";
    driver.on_modal(placegain::IDD_SELECT_DETAILS, [](Driver& d) {
        ASSERT_TRUE(d.set_text(placegain::kValueIds[0], ""));
        EXPECT_FALSE(d.enabled(IDOK));
        ASSERT_TRUE(d.set_text(placegain::kValueIds[0], "150"));
        EXPECT_TRUE(d.enabled(IDOK));
        ASSERT_TRUE(d.click(IDOK));
    });
    placegain::CSelectDlgDetails details;
    EXPECT_EQ(details.RunDetails(record), IDOK);
    EXPECT_EQ(std::string(record.modes[0].value.GetString()), "150");
}

TEST_F(Wizard, DetailDialogChecksTheFilterValuesAndTheLimitChoice) {
    Driver driver;
    placegain::DetailsRecord record;
    record.modes[0] = {1, 1, "205"};
    record.modes[1] = {1, 0, "57"};
    record.choices = placegain::kGainTable;
    record.choiceCount = placegain::kGainTableCount;
    record.limit = "150";
    driver.on_modal(placegain::IDD_SELECT_DETAILS, [](Driver& d) {
        // The limit list stays disabled throughout, yet the record's limit still changes from
        // "150" to "1" when the dialog closes with OK.
        EXPECT_FALSE(d.enabled(placegain::IDC_LIMIT_COMBO));
        EXPECT_TRUE(d.enabled(placegain::kValueIds[0]));
        EXPECT_FALSE(d.enabled(placegain::kValueIds[1])) << "its switch is off";
        EXPECT_FALSE(d.enabled(placegain::kSwitchIds[2])) << "its feed mode is off";
        // Each refused click shows a box and leaves the dialog open, which is why the next text
        // can be set. The two boxes are counted after the dialog.
        for (const char* bad : {"205", "abc"}) {
            ASSERT_TRUE(d.set_text(placegain::kValueIds[0], bad));
            ASSERT_TRUE(d.click(IDOK));
        }
        // 200 is the upper end of the range and is accepted, so this click closes the dialog.
        ASSERT_TRUE(d.set_text(placegain::kValueIds[0], "200"));
        ASSERT_TRUE(d.click(IDOK));
    });
    placegain::CSelectDlgDetails details;
    EXPECT_EQ(details.RunDetails(record), IDOK);
    ASSERT_EQ(driver.box_texts().size(), 2u);
    EXPECT_NE(driver.box_texts()[0].find("補間後早送り"), std::string::npos);
    EXPECT_NE(driver.box_texts()[0].find("(0～200)"), std::string::npos);
    EXPECT_EQ(std::string(record.modes[0].value.GetString()), "200");
    // A limit not in the table selects the first choice.
    EXPECT_EQ(std::string(record.limit.GetString()), "1");
}

}  // namespace
