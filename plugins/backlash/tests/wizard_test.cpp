// The Backlash wizard driven headless through the real NC interface library
// on the simulated NC: a whole pass over two axes from the project page to
// the before/after page, its settings and pages, and runs that fail or are
// cancelled on the way, each ending with every parameter as it was before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/position_loop/select_page.h"
#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_framework/tests/shown_pages.h"
#include "plugin_libs/lost_motion_pages/lostmotion_select_info_dlg.h"
#include "plugins/backlash/lostmotion_sheet.h"
#include "plugin_libs/lost_motion/tests/lostmotion_fixture.h"

namespace {

using backlash::CLostMotionSheet;
using platform::uikit::Driver;

constexpr int kX = 0, kZ = 2;
constexpr int kProjectPage = 0, kSelectPage = 1, kProgramPage = 2, kExecutePage = 3, kDiffPage = 4;
constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);

std::string Utf8(const CString& text) { return platform::codec::to_utf8(text.GetString()); }

// The lines of the plug-in's text, as the host copies them into the main window.
std::vector<std::string> ShownText() {
    CTextInfo text;
    framework::PluginFrame().GetDrawGraph().GetTextInfo(&text);
    std::vector<std::string> lines;
    for (INT_PTR i = 0; i < text.GetSize(); ++i) lines.push_back(Utf8(text[i].GetText()));
    return lines;
}

// The value of a key of one section of the NC's kept parameters.
std::string Kept(const std::string& snapshot, const std::string& section, const std::string& key) {
    std::istringstream lines(snapshot);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
        if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

class BacklashWizard : public lmtest::LostMotionOnSimulatedNc {
protected:
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + "[Backlash_Project]\r\nProject=" + lmtest::kProject +
               "\r\n[Backlash_Axis]\r\nAxisState0=1\r\nAxisState1=0\r\nAxisState2=1\r\n";
    }
    std::string Ini(const char* section, const char* key) {
        CString value;
        framework::CKvtIniAccessor().GetString(section, key, value);
        return value.GetString();
    }
    // Opens the wizard and walks it to the run of the first target.
    void OpenToFirstRun() {
        ASSERT_EQ(sheet.Setup(), 1);
        ASSERT_TRUE(driver.open(sheet));
        ASSERT_EQ(sheet.GetActiveIndex(), kProjectPage);
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(sheet.GetActiveIndex(), kSelectPage) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(sheet.GetActiveIndex(), kProgramPage);
        // A run that fails at once may end the wizard before Next returns.
        shown.Clear();
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(shown.Last(), kExecutePage);
    }
    void WaitForRunEnd() {
        driver.wait_until([this] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
    }
    // From the execution page of one target to the run of the next.
    void NextTarget() {
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(sheet.GetActiveIndex(), kProgramPage);
        // A run that fails at once may end the wizard before Next returns.
        shown.Clear();
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(shown.Last(), kExecutePage);
    }

    CLostMotionSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
    framework_testing::ShownPages shown{sheet};
    Driver driver;
};

TEST_F(BacklashWizard, TunesEachSelectedAxisInTurnAndListsWhatChanged) {
    const int ssf1 = Servo(kX, "SSF1");
    OpenToFirstRun();
    EXPECT_EQ(sheet.m_ExecutePage.m_nTargetIndex, kX);
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    EXPECT_EQ(Servo(kX, "LMC1"), 16);
    NextTarget();
    EXPECT_EQ(sheet.m_ExecutePage.m_nTargetIndex, kZ) << "Y is not selected";
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded());
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), kDiffPage);
    EXPECT_LE(std::abs(Servo(kZ, "TOF") - 15), 1);

    // Two columns per tuned axis; LMC1, SSF1 and TOF are listed, with
    // SSF1 in hexadecimal, and nothing the tuning left alone.
    CGridModel& grid = *driver.controls(framework::IDC_DIFF_GRID).Grid(framework::IDC_DIFF_GRID);
    EXPECT_EQ(grid.GetColumnCount(), 2 + 2 * 2);
    // The grid opens on row 1's name, its description beside it.
    EXPECT_EQ(grid.GetColumnWidth(0), 50);
    EXPECT_EQ(grid.GetColumnWidth(1), 60);
    EXPECT_EQ(grid.GetFocusRow(), 1);
    EXPECT_EQ(grid.GetFocusColumn(), 1);
    CString first = grid.GetItemText(1, 1);
    if (first.Find('*') >= 0) first = first.Left(first.Find('*'));
    ASSERT_NE(framework::GetServoParamStringId(first), 0u) << first.GetString();
    EXPECT_EQ(driver.text(framework::IDC_DIFF_TEXT), framework::LoadText(framework::GetServoParamStringId(first)));
    std::map<std::string, int> rows;
    for (int r = 1; r < grid.GetRowCount(); ++r) rows[Utf8(grid.GetItemText(r, 1))] = r;
    for (const char* name : {"LMC1", "SSF1", "TOF"}) EXPECT_TRUE(rows.count(name) == 1 || rows.count(std::string(name) + "*") == 1) << name;
    EXPECT_EQ(rows.size(), 3u);
    const int ssf1Row = rows.count("SSF1") != 0 ? rows["SSF1"] : rows["SSF1*"];
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>((ssf1 & 0xFCFF) | 0x0200));
    EXPECT_EQ(Utf8(grid.GetItemText(ssf1Row, 3)), hex);

    EXPECT_FALSE(driver.enabled(framework::IDC_DIFF_APPLY)) << "nothing edited yet";
    // Restore puts the values from before back and shows them.
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(framework::IDC_DIFF_RESTORE));
    EXPECT_EQ(Servo(kZ, "TOF"), 0);
    EXPECT_EQ(Servo(kX, "LMC1"), 0);
    const int lmc1Row = rows.count("LMC1") != 0 ? rows["LMC1"] : rows["LMC1*"];
    EXPECT_EQ(Utf8(grid.GetItemText(lmc1Row, 3)), "0");
    EXPECT_FALSE(driver.enabled(framework::IDC_DIFF_APPLY));
    EXPECT_EQ(ShownText().front(), Utf8(framework::LoadText(framework::IDS_RESULTS_NOT_APPLIED)));
    // The choices were saved as they stood when the target page was left.
    EXPECT_EQ(Ini("Backlash_Axis", "AxisState0"), "1");
    EXPECT_EQ(Ini("Backlash_Axis", "AxisState1"), "0");
    EXPECT_EQ(Ini("Backlash_Project", "Project"), lmtest::kProject);
}

// Z alone: its offset moves from 0 to about 15.
class BacklashOfZ : public BacklashWizard {
protected:
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + "[Backlash_Project]\r\nProject=" + lmtest::kProject +
               "\r\n[Backlash_Axis]\r\nAxisState0=0\r\nAxisState1=0\r\nAxisState2=1\r\n";
    }
};

// The NC gone once Z's tuning is done, and the waiting for it given up: the
// values after the tuning could not be read, and the result page shows them
// as unknown, not as the values from before, with nothing to edit or apply
// there; once the NC is back the tuned offset still stands.
TEST_F(BacklashOfZ, ValuesNotReadAfterTheWaitingWasGivenUpShowAsUnknown) {
    constexpr int kAfterColumn = 3;
    OpenToFirstRun();
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    const int tunedOffset = Servo(kZ, "TOF");
    ASSERT_NE(tunedOffset, 0);
    nc.set_link_down(true);
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        const bool asksToWaitOn = platform::codec::to_utf8(box.text).find("[再試行]") != std::string::npos;
        return asksToWaitOn ? IDCANCEL : platform::message_box::default_answer(box.style);
    });
    ASSERT_TRUE(driver.next()) << driver.failure();
    nc.set_link_down(false);
    ASSERT_EQ(sheet.GetActiveIndex(), kDiffPage);
    CGridModel& grid = *driver.controls(framework::IDC_DIFF_GRID).Grid(framework::IDC_DIFF_GRID);
    std::vector<std::string> listed;
    for (int row = 1; row < grid.GetRowCount(); ++row) {
        const std::string name = Utf8(grid.GetItemText(row, 1));
        listed.push_back(name);
        SCOPED_TRACE(name);
        EXPECT_NE(Utf8(grid.GetItemText(row, kAfterColumn - 1)), "***");
        EXPECT_EQ(Utf8(grid.GetItemText(row, kAfterColumn)), "***");
        EXPECT_TRUE(grid.IsItemReadOnly(row, kAfterColumn));
    }
    EXPECT_EQ(listed.size(), 3u) << "LMC1, SSF1 and TOF are always listed";
    ASSERT_EQ(framework::Kvtif().Reopen(true), 0);
    driver.answer(IDOK);
    EXPECT_FALSE(driver.enabled(framework::IDC_DIFF_APPLY));
    driver.click(framework::IDC_DIFF_APPLY);
    EXPECT_EQ(Servo(kZ, "TOF"), tunedOffset);
}

// X tuned and its result shown, then the wizard cancelled while Z runs or
// once Z's run has ended: every parameter goes back, and the result still
// shown says it is not what the NC holds.
class BacklashCancelAfterAResult : public BacklashWizard, public ::testing::WithParamInterface<bool> {};

TEST_P(BacklashCancelAfterAResult, MarksTheResultShownAsNotOnTheNc) {
    const bool afterTheRun = GetParam();
    const std::string before = parameter_snapshot();
    const std::string mark = Utf8(framework::LoadText(framework::IDS_RESULTS_NOT_APPLIED));
    OpenToFirstRun();
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded());
    ASSERT_EQ(Servo(kX, "LMC1"), 16);
    std::vector<std::string> text = ShownText();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text[0], mark);
    EXPECT_NE(std::find(text.begin(), text.end(), "LMC1: 16"), text.end());
    NextTarget();
    if (afterTheRun) WaitForRunEnd();
    driver.answer(IDOK);  // "end the tuning?"
    ASSERT_TRUE(driver.cancel());
    WaitForRunEnd();
    driver.pump();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(parameter_snapshot(), before);
    text = ShownText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], mark);
    // The result itself stays readable: X's, or Z's once its run has ended.
    const auto isLmc1 = [](const std::string& line) { return line.rfind("LMC1: ", 0) == 0; };
    EXPECT_NE(std::find_if(text.begin(), text.end(), isLmc1), text.end());
}

INSTANTIATE_TEST_SUITE_P(When, BacklashCancelAfterAResult, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnceTheRunHasEnded" : "WhileTheNextRuns";
                         });

TEST_F(BacklashWizard, SettingsCompleteThemselvesAndKeepTheItemChoices) {
    const framework::CKvtIniAccessor ini;
    ini.WriteString("Backlash_Axis", "AxisState1", "5");
    ini.WriteString("Backlash_Axis", "AxisState2", "9");
    ini.WriteString("CommonSetting", "ShowGraph", "x");
    ASSERT_EQ(sheet.Setup(), 1);
    EXPECT_EQ(Ini("CommonSetting", "ShowGraph"), "1") << "a switch of another text counts as missing";
    EXPECT_EQ(Ini("CommonSetting", "ShowWarningDialog"), "0");
    EXPECT_EQ(Ini("GraphSetting", "FontHeight"), "18");
    const framework::CAdjustInfo& y = sheet.m_aTarget[1];
    EXPECT_EQ(y.m_nSelected, 1);
    EXPECT_EQ(backlash::LostMotionItem(y), 1);
    EXPECT_EQ(backlash::TorqueOffsetItem(y), 0);
    EXPECT_EQ(sheet.m_aTarget[2].m_nSelected, 0) << "a value outside 1 to 6 selects nothing";
    sheet.SaveSettings();
    EXPECT_EQ(Ini("Backlash_Axis", "AxisState1"), "5");
    EXPECT_EQ(Ini("Backlash_Axis", "AxisState0"), "1");
    EXPECT_EQ(Ini("Backlash_Axis", "AxisState2"), "0");
}

TEST_F(BacklashWizard, TheTargetListShowsTheItemsAndTheDialogSetsThem) {
    ASSERT_EQ(sheet.Setup(), 1);
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), kSelectPage);
    CGridModel& grid = *driver.controls(framework::IDC_SELECT_GRID).Grid(framework::IDC_SELECT_GRID);
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(Utf8(grid.GetItemText(1, 0)), "$1-X");
    EXPECT_EQ(Utf8(grid.GetItemText(1, 1)), "ﾛｽﾄ/ﾄﾙｸ/－－");
    // Add Y with the torque offset only.
    driver.on_modal(backlash::IDD_LOSTMOTION_SELECT_INFO, [](Driver& d) {
        EXPECT_TRUE(d.enabled(backlash::IDC_TARGET_COMBO));
        ASSERT_TRUE(d.check(1025, false));
        ASSERT_TRUE(d.check(1026, false));
        EXPECT_FALSE(d.enabled(IDOK)) << "no item chosen";
        ASSERT_TRUE(d.check(1026, true));
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(framework::IDC_SELECT_ADD));
    ASSERT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(Utf8(grid.GetItemText(2, 0)), "$1-Y");
    EXPECT_EQ(Utf8(grid.GetItemText(2, 1)), "－－/ﾄﾙｸ/－－");
    EXPECT_FALSE(driver.enabled(framework::IDC_SELECT_ADD)) << "every axis is chosen";
    EXPECT_EQ(CLostMotionSheet::AxisStateOf(sheet.m_aTarget[1]), 3);
}

TEST_F(BacklashWizard, AProgramWithoutSamplingTimeIsNotShownAndItsRunFailsWith259) {
    // Z's minus program loses its sampling-time line.
    CStringArray paths;
    double seconds[3] = {};
    Programs(kZ, paths, seconds);
    CString text;
    ASSERT_EQ(framework::ReadProgramText(paths[2], text), 1);
    ASSERT_EQ(framework::SaveProgramText(text.Mid(text.Find("\r\n") + 2), paths[2]), 1);
    const std::string before = parameter_snapshot();
    ASSERT_EQ(sheet.Setup(), 1);
    sheet.m_ProjectPage.m_strProjectName = lmtest::kProject;
    sheet.SetProgramSamplingTime(2, 4.92);  // what the previous axis's program left
    sheet.m_ProgramPage.m_nTargetIndex = kZ;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(sheet.SetActivePage(&sheet.m_ProgramPage));
    EXPECT_TRUE(driver.controls(1067).GetText(1067).IsEmpty()) << "not shown";
    EXPECT_FALSE(driver.controls(1066).GetText(1066).IsEmpty());
    EXPECT_EQ(sheet.m_adProgramLength[2], 0.0);
    ASSERT_TRUE(sheet.ReadBeforeSet());
    EXPECT_EQ(sheet.BuildTuning(kZ)->Run(), backlash::kLostMotionBadSettings);
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(BacklashWizard, WriteParameterSetTakesOnlyItsTwoArguments) {
    const std::string before = parameter_snapshot();
    ASSERT_EQ(sheet.Setup(), 1);
    ASSERT_TRUE(sheet.ReadBeforeSet());
    EXPECT_EQ(sheet.WriteParameterSet(0, 2), 0);
    EXPECT_EQ(sheet.WriteParameterSet(2, 0), 0);
    SetServo(kZ, "TOF", 3);
    SetServo(kX, "LMC1", 40);
    EXPECT_EQ(sheet.WriteParameterSet(0, 0), 1);
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(BacklashWizard, TheEditorMarksChangedProgramsAndSavesNoneWhileOneIsEmpty) {
    ASSERT_EQ(sheet.Setup(), 1);
    sheet.m_ProjectPage.m_strProjectName = lmtest::kProject;
    sheet.m_ProgramPage.m_nTargetIndex = kX;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(sheet.SetActivePage(&sheet.m_ProgramPage));
    const std::vector<CString> paths = sheet.m_ProgramPage.GetPrograms().paths;
    constexpr UINT kPlusEdit = 1023, kMinusEdit = 1024;
    constexpr COLORREF kChanged = RGB(255, 239, 133);
    const std::string plus = "(smptime=3.00)\r\nG91G01X10.F1000.\r\nM30\r\n";
    driver.on_modal(508, [&](Driver& d) {
        ASSERT_TRUE(d.set_text(kPlusEdit, plus));
        EXPECT_EQ(d.controls(kPlusEdit).GetBackColour(kPlusEdit), kChanged);
        ASSERT_TRUE(d.set_text(kMinusEdit, "  "));
        // Yes to saving: the blank program is refused and nothing is saved.
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        ASSERT_FALSE(d.ended());
        CString saved;
        ASSERT_EQ(framework::ReadProgramText(paths[1], saved), 1);
        EXPECT_NE(std::string(saved.GetString()), plus);
        // Cancel asks too; Yes then saves the changed ones.
        ASSERT_TRUE(d.set_text(kMinusEdit, "(smptime=3.00)\r\nG91G01X-10.F1000.\r\nM30\r\n"));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDCANCEL));
    });
    ASSERT_TRUE(driver.click(backlash::BacklashVariant().editButton));
    CString saved;
    ASSERT_EQ(framework::ReadProgramText(paths[1], saved), 1);
    EXPECT_EQ(std::string(saved.GetString()), plus);
    // The page shows the saved programs and their times.
    EXPECT_EQ(std::string(driver.controls(1066).GetText(1066).GetString()), plus);
    EXPECT_DOUBLE_EQ(sheet.m_adProgramLength[1], 3.0);
    const auto texts = driver.box_texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_NE(texts[1].find("E013"), std::string::npos) << texts[1];
}

// X's minus program as another editor left it, without its M code: the
// program page still shows, says what the program lacks, and keeps Next from
// a run that would refuse it; its editor shows the file to mend it. The plus
// program ended by hand ("N20 M30") and the mended minus program are what
// the page shows on the next start, and X's run takes them.
TEST_F(BacklashWizard, ARefusedProgramIsMendedInTheEditorAndAnEditedOneIsRunOnTheNextStart) {
    CStringArray paths;
    double seconds[3] = {};
    Programs(kX, paths, seconds);
    CString minus;
    ASSERT_EQ(framework::ReadProgramText(paths[2], minus), 1);
    ASSERT_TRUE(std::string(minus.GetString()).ends_with("\r\nM30\r\n"));
    const CString body = minus.Left(minus.GetLength() - 5);
    {
        std::ofstream(framework::ResolveProgramPath(paths[2]), std::ios::binary | std::ios::trunc)
            << body.GetString() << "%";
    }
    CString plus;
    ASSERT_EQ(framework::ReadProgramText(paths[1], plus), 1);
    const std::string plusEdited = std::string(plus.Left(plus.GetLength() - 5).GetString()) + "N20 M30\r\n";
    const std::string minusMended = std::string(body.GetString()) + "M30 (END)\r\n";
    // The minus program's last block, on the body's last line, holds no M code.
    const std::string lacks = "ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%\"の行で終わっていません｡" +
                              std::to_string(std::count(body.GetString(), body.GetString() + body.GetLength(), '\n')) +
                              "行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡";
    constexpr UINT kPlusEdit = 1023, kMinusEdit = 1024;
    constexpr UINT kPlusPage = 1066, kMinusPage = 1067;
    const auto page_text = [](Driver& d, UINT id) { return std::string(d.controls(id).GetText(id).GetString()); };

    ASSERT_EQ(sheet.Setup(), 1);
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), kProgramPage) << "not passed over";
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_NE(driver.box_texts()[0].find(lacks), std::string::npos) << driver.box_texts()[0];
    EXPECT_EQ(page_text(driver, kMinusPage), "");
    ASSERT_TRUE(driver.next()) << driver.failure();
    EXPECT_EQ(sheet.GetActiveIndex(), kProgramPage) << "no run on a refused program";
    EXPECT_EQ(nc.runs_started(1), 0);
    ASSERT_EQ(driver.box_texts().size(), 2u);

    driver.on_modal(508, [&](Driver& d) {
        EXPECT_EQ(page_text(d, kMinusEdit), body.GetString()) << "shown as it is on disk";
        ASSERT_TRUE(d.set_text(kPlusEdit, plusEdited));
        ASSERT_TRUE(d.set_text(kMinusEdit, minusMended));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(backlash::BacklashVariant().editButton));
    EXPECT_EQ(driver.box_texts().size(), 3u) << driver.box_texts().back();
    EXPECT_EQ(page_text(driver, kPlusPage), plusEdited);
    EXPECT_EQ(page_text(driver, kMinusPage), minusMended);
    driver.answer(IDOK);
    ASSERT_TRUE(driver.cancel());

    CLostMotionSheet next{1, nullptr, 0, nullptr, nullptr, nullptr};
    framework_testing::ShownPages nextShown{next};
    Driver nextDriver;
    ASSERT_EQ(next.Setup(), 1);
    ASSERT_TRUE(nextDriver.open(next));
    ASSERT_TRUE(nextDriver.next()) << nextDriver.failure();
    ASSERT_TRUE(nextDriver.next()) << nextDriver.failure();
    ASSERT_EQ(next.GetActiveIndex(), kProgramPage);
    EXPECT_TRUE(nextDriver.box_texts().empty()) << nextDriver.box_texts()[0];
    EXPECT_EQ(page_text(nextDriver, kPlusPage), plusEdited);
    EXPECT_EQ(page_text(nextDriver, kMinusPage), minusMended);
    EXPECT_DOUBLE_EQ(next.m_adProgramLength[2], seconds[2]);
    nextShown.Clear();
    ASSERT_TRUE(nextDriver.next()) << nextDriver.failure();
    ASSERT_EQ(nextShown.Last(), kExecutePage);
    nextDriver.wait_until([&] { return next.m_ExecutePage.IsRunning() == 0 || next.IsEnded(); });
    EXPECT_FALSE(next.IsEnded()) << (nextDriver.box_texts().empty() ? "" : nextDriver.box_texts().back());
    EXPECT_GT(nc.runs_started(1), 0);
}

// The editor and the NC read a last line alike. X's minus program ended
// "M30 X": the NC reads the block that ends the program whole, and stops on
// the X without its number; the save refuses it and names its line, and the
// editor stays open. Ended "G00 X0 M30", its M code after other words, it is
// saved, and X's run on the NC takes it to its end.
TEST_F(BacklashWizard, TheEditorTakesTheLastLinesTheNcRunsAndNamesOneItWouldStopAt) {
    CStringArray paths;
    double seconds[3] = {};
    Programs(kX, paths, seconds);
    CString minus;
    ASSERT_EQ(framework::ReadProgramText(paths[2], minus), 1);
    ASSERT_TRUE(std::string(minus.GetString()).ends_with("\r\nM30\r\n"));
    const std::string body = minus.Left(minus.GetLength() - 5).GetString();
    const long lastLine = std::count(body.begin(), body.end(), '\n') + 1;
    const std::string stopping = body + "M30 X\r\n";
    const std::string taken = body + "G00 X0 M30\r\n";
    constexpr UINT kMinusEdit = 1024, kMinusPage = 1067;

    ASSERT_EQ(sheet.Setup(), 1);
    framework_testing::ShownPages shown{sheet};
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), kProgramPage);
    driver.on_modal(508, [&](Driver& d) {
        ASSERT_TRUE(d.set_text(kMinusEdit, stopping));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        CDialogLogic* const editor = d.top();
        EXPECT_FALSE(editor->IsEnded()) << "kept open on the refused program";
        ASSERT_TRUE(d.set_text(kMinusEdit, taken));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        EXPECT_TRUE(editor->IsEnded());
    });
    ASSERT_TRUE(driver.click(backlash::BacklashVariant().editButton));
    ASSERT_EQ(driver.box_texts().size(), 3u) << driver.box_texts().back();
    const std::string refusal =
        "ﾌﾟﾛｸﾞﾗﾑにNCが読めないﾌﾞﾛｯｸがあります｡" + std::to_string(lastLine) + "行目: Xの後に数値がありません｡\n";
    EXPECT_TRUE(driver.box_texts()[1].starts_with(refusal)) << driver.box_texts()[1];
    EXPECT_EQ(std::string(driver.controls(kMinusPage).GetText(kMinusPage).GetString()), taken);

    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(shown.Last(), kExecutePage);
    driver.wait_until([&] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
    EXPECT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts().back());
    EXPECT_EQ(nc.alarm(1), "");
    EXPECT_GT(nc.runs_started(1), 0);
}

// --- runs that fail or are cancelled: every parameter as before the wizard ------

enum class Fault {
    RefusedLmc1Write,
    EmergencyStop,
    Reset,
    CancelReferenceMove,
    CancelPlusRun,
    CancelMinusRun,
    CancelOffsetSteps,
};

class FaultRun : public BacklashWizard, public ::testing::WithParamInterface<Fault> {
protected:
    // Z (the gravity axis, whose offset steps take longest) alone.
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + "[Backlash_Project]\r\nProject=" + lmtest::kProject +
               "\r\n[Backlash_Axis]\r\nAxisState0=0\r\nAxisState1=0\r\nAxisState2=1\r\n";
    }
    // Lets the run go on, 10 ms of the NC's time at a step, until `when`
    // holds: the clock stands still while it is checked, so that a phase of
    // the run is met however fast the simulated NC runs. False after a minute.
    bool RunUntil(const std::function<bool()>& when) {
        platform::clock::Reactor reactor;
        reactor.thread = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable cv;
        std::unique_lock lock(mutex);
        const auto end = clock.now() + std::chrono::minutes(1);
        bool met = when();
        while (!met && clock.now() < end) {
            clock.wait_until(lock, cv, clock.now() + std::chrono::milliseconds(10), &reactor);
            met = when();
        }
        clock.release(reactor);
        return met;
    }
    void Cancel(const std::function<bool()>& when) {
        ASSERT_TRUE(RunUntil(when)) << "the phase never came";
        driver.answer(IDOK);  // "end the tuning?"
        ASSERT_TRUE(driver.cancel());
    }
};

TEST_P(FaultRun, EndsTheWizardWithEveryParameterAsBefore) {
    const std::string before = parameter_snapshot();
    constexpr long kIntoSampledRun = sim::kTicksPerSecond * 6 / 10;
    if (GetParam() == Fault::RefusedLmc1Write) nc.inject(sim::ParameterFault{"LMC1", kRefused, 1, 1, 0});
    OpenToFirstRun();
    switch (GetParam()) {
    case Fault::EmergencyStop:
    case Fault::Reset:
        // Into the plus run, once the reference move has ended.
        ASSERT_TRUE(RunUntil([this] { return nc.runs_started(1) == 1 && !nc.running(1); }));
        if (GetParam() == Fault::EmergencyStop) nc.emergency_stop_after_start(kIntoSampledRun);
        else nc.reset_after_start(kIntoSampledRun);
        break;
    case Fault::CancelReferenceMove: Cancel([this] { return nc.running(1); }); break;
    case Fault::CancelPlusRun: Cancel([this] { return nc.runs_started(1) >= 2 && nc.running(1); }); break;
    case Fault::CancelMinusRun: Cancel([this] { return nc.runs_started(1) >= 3 && nc.running(1); }); break;
    case Fault::CancelOffsetSteps:
        Cancel([&] { return Kept(parameter_snapshot(), "Axis3", "SV32") != Kept(before, "Axis3", "SV32"); });
        break;
    default: break;
    }
    WaitForRunEnd();
    driver.pump();
    EXPECT_TRUE(sheet.IsEnded());
    nc.set_emergency_stop(false);
    EXPECT_EQ(parameter_snapshot(), before);
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    static const char* const kNames[] = {"RefusedLmc1Write", "EmergencyStop",  "Reset",
                                         "CancelReferenceMove", "CancelPlusRun", "CancelMinusRun",
                                         "CancelOffsetSteps"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultRun,
                         ::testing::Values(Fault::RefusedLmc1Write, Fault::EmergencyStop, Fault::Reset,
                                           Fault::CancelReferenceMove, Fault::CancelPlusRun, Fault::CancelMinusRun,
                                           Fault::CancelOffsetSteps),
                         FaultName);

// --- a torque offset the NC answers for but does not take -----------------------
// LMC1 refused: the run fails with Z's offset moved; from the run's error box
// on, the NC refuses every step of the offset, so the way back cannot move it.
// The report names it with the value it stands at.
class OffsetNotTaken : public BacklashOfZ {};

TEST_F(OffsetNotTaken, TheReportNamesTheOffsetWithTheValueItStandsAt) {
    const int offsetBefore = Servo(kZ, "TOF");
    nc.inject(sim::ParameterFault{"LMC1", kRefused, 1, 1, 0});
    bool refusing = false;
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        if (!refusing && platform::codec::to_utf8(box.text).find("E011") != std::string::npos) {
            refusing = true;
            nc.inject(sim::ParameterFault{"TOF", kRefused, 1, -1, 0});
        }
        return platform::message_box::default_answer(box.style);
    });
    OpenToFirstRun();
    WaitForRunEnd();
    driver.pump();
    EXPECT_TRUE(sheet.IsEnded());
    ASSERT_TRUE(refusing) << "the run did not fail";
    nc.clear_faults();
    const int standing = Servo(kZ, "TOF");
    ASSERT_NE(standing, offsetBefore) << "the offset never moved";
    std::string report;
    for (const std::string& box : driver.box_texts()) {
        if (box.find(framework_testing::kNotRestoredText) != std::string::npos) report = box;
    }
    EXPECT_NE(report.find("\n$1-Z  TOF  " + std::to_string(standing) + " -> " + std::to_string(offsetBefore)),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find(framework_testing::kUnconfirmedText), std::string::npos) << "the NC answered: " << report;
}

// LMC1 refused as an NC refuses a value it cannot keep (its disk full): the
// run's error box names that in words beside the code.
TEST_F(OffsetNotTaken, TheRunsBoxNamesAValueTheNcCouldNotKeepInWords) {
    nc.inject(sim::ParameterFault{"LMC1", kRefused, 1, 1, 0});
    OpenToFirstRun();
    WaitForRunEnd();
    driver.pump();
    EXPECT_TRUE(sheet.IsEnded());
    nc.clear_faults();
    std::string error;
    for (const std::string& box : driver.box_texts()) {
        if (box.find("E011") != std::string::npos) error = box;
    }
    const std::string couldNotKeep =
        platform::codec::to_utf8(framework::LoadText(framework::IDS_NC_COULD_NOT_SAVE).GetString());
    EXPECT_NE(error.find("(82010006)\n" + couldNotKeep), std::string::npos) << error;
}

// --- runs that meet the NC going away ------------------------------------------
// The line cut or the NC started again at the first step of the torque
// offset, between the offset's steps and LMC1, or at the restore's first
// step of the offset back after LMC1 was refused; the NC back while the box
// is open, after it was answered, or never. Once the NC is back every
// parameter stands as before the wizard; with an NC that never comes back
// the user is told exactly which do not.
class BacklashOutage : public BacklashWizard, public ::testing::WithParamInterface<framework_testing::OutageCase> {
protected:
    // Z alone: its offset moves from 0 to about 15.
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + "[Backlash_Project]\r\nProject=" + lmtest::kProject +
               "\r\n[Backlash_Axis]\r\nAxisState0=0\r\nAxisState1=0\r\nAxisState2=1\r\n";
    }
};

TEST_P(BacklashOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::FaultPoint;
    const framework_testing::OutageCase c = GetParam();
    const std::string before = parameter_snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        // The restore's own first step of the offset cuts the line: armed when the run's error is shown.
        if (c.point == FaultPoint::DuringRestore && platform::codec::to_utf8(box.text).find("E011") != std::string::npos)
            outage.GoAwayAtWriteOf("TOF");
        return answers.Answer(box);
    });
    switch (c.point) {
    case FaultPoint::BeforeFirstWrite: outage.GoAwayAtWriteOf("TOF"); break;
    case FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf("LMC1"); break;
    case FaultPoint::DuringRestore: nc.inject(sim::ParameterFault{"LMC1", kRefused, 1, 1, 0}); break;
    }
    OpenToFirstRun();
    WaitForRunEnd();
    driver.pump();
    EXPECT_TRUE(sheet.IsEnded());
    const std::vector<std::string> boxes = driver.box_texts();
    nc.clear_faults();
    framework_testing::ExpectOutageOutcome(c, boxes, before, [this] { return parameter_snapshot(); }, names, answers,
                                           outage, c.point != FaultPoint::BeforeFirstWrite);
}

INSTANTIATE_TEST_SUITE_P(Outages, BacklashOutage, ::testing::ValuesIn(framework_testing::EveryOutageCase()),
                         framework_testing::OutageCaseName);

}  // namespace
