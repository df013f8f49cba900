// The launcher dialog driven headless over the NC interface library: its
// axis list from the simulated NC and without an NC, the controls each
// program kind uses, the test on the NC in the wrong mode and with a full
// program area, and the Edit menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/uikit/clipboard.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/program_files.h"
#include "plugin_libs/measurement/mes_program_data.h"
#include "plugins/probehub/mes_prog_make_dlg.h"
#include "plugins/probehub/settings.h"
#include "plugin_libs/servo_info/tests/framework_on_nc.h"
#include "sim/machine.h"
#include "sim/nc.h"

namespace {

using namespace probehub;
using platform::uikit::Driver;

std::vector<std::string> items_of(const Driver& d, UINT id) {
    std::vector<std::string> items;
    const CControlState& c = d.controls(id);
    for (int n = 0; n < c.GetCount(id); ++n) items.push_back(platform::codec::to_utf8(c.GetItemText(id, n).view()));
    return items;
}

void remove_settings() { std::filesystem::remove(platform::fs::user_data_dir() / kSettingsFile); }

// Keys of ProbeHub.ini as another launcher left them: section, key, value.
using SettingRows = std::vector<std::tuple<const char*, const char*, const char*>>;
void write_settings(const SettingRows& rows) {
    const std::string file = (platform::fs::user_data_dir() / kSettingsFile).string();
    for (const auto& [section, key, value] : rows) WritePrivateProfileString(section, key, value, file.c_str());
}

// A machine of sim/machines, as tools/run --machine starts it.
sim::MachineSpec shipped(const std::string& name) {
    if (name == "default") return kvtif_testing::machine();
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::string(AXIOTUNE_DIST_DIR) + "/machines/" + name + ".ini", spec, error)) << error;
    spec.auto_start_delay_ms = kvtif_testing::machine().auto_start_delay_ms;
    return spec;
}

// The entry of an axis list that shows this text; -1 when none does.
int entry_of(const Driver& d, UINT id, const std::string& text) {
    const auto items = items_of(d, id);
    const auto found = std::find(items.begin(), items.end(), text);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// The hint below the buttons without the empty lines that keep its height.
std::string hint_of(const Driver& d) {
    const std::string shown = d.utf8(IDC_BUTTON_HINT);
    return shown.substr(0, shown.find_last_not_of('\n') + 1);
}

class LauncherOnNc : public servoinfo_test::FrameworkOnNc<framework::kPinProbeHub> {
protected:
    using FrameworkOnNc::FrameworkOnNc;
    void SetUp() override {
        FrameworkOnNc::SetUp();
        remove_settings();
        nc.remove_file(kMdiProgram);
    }
    // Makes the launcher from the settings as they are and opens it.
    void open() {
        dialog = std::make_unique<CMesProgMakeDlg>();
        dialog->CheckConnection();
        ASSERT_TRUE(driver.open(*dialog));
        ASSERT_EQ(dialog->IsNcConnected(), 1);
    }
    // Opens the launcher on the reciprocation of the first axis, built.
    void open_with_program() {
        open();
        ASSERT_TRUE(driver.select(IDC_AXIS1, 1));
        ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM)) << driver.failure();
        ASSERT_FALSE(driver.text(IDC_PROGRAM).IsEmpty());
        ASSERT_TRUE(driver.enabled(IDC_TEST_PROGRAM));
    }
    std::vector<std::string> test_boxes() {
        const std::size_t before = driver.box_texts().size();
        driver.answer(IDYES);
        EXPECT_TRUE(driver.click(IDC_TEST_PROGRAM));
        const auto all = driver.box_texts();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    static constexpr char kMdiProgram[] = "M01:\\PRG\\MDI\\MDI.PRG";
    const std::filesystem::path scratch = platform::fs::user_data_dir() / "Program" / "test.eia";
    std::unique_ptr<CMesProgMakeDlg> dialog;
    Driver driver;  // goes first: it closes the dialog
};

TEST_F(LauncherOnNc, ListsTheNcsAxesAndOnlyItsServoAxesForTheTwoAxisKinds) {
    open();
    // The default machine: three servo axes of one system and a spindle.
    EXPECT_EQ(items_of(driver, IDC_AXIS1), (std::vector<std::string>{"", "$1-X", "$1-Y", "$1-Z", "SP-1"}));
    EXPECT_TRUE(driver.enabled(IDC_PROG_TYPE));
    EXPECT_FALSE(driver.enabled(IDC_AXIS2));

    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));  // the circular-arc error: a circle
    EXPECT_EQ(driver.controls(IDC_PROG_TYPE).GetCurSel(IDC_PROG_TYPE), kProgCircle);
    EXPECT_FALSE(driver.enabled(IDC_PROG_TYPE));
    EXPECT_EQ(items_of(driver, IDC_AXIS2), (std::vector<std::string>{"", "$1-X", "$1-Y", "$1-Z"}));
    EXPECT_EQ(driver.utf8(IDC_REPEAT), "2");
    EXPECT_EQ(driver.controls(IDC_FEED).GetCurSel(IDC_FEED), 1);  // cutting feed
    EXPECT_FALSE(driver.controls(IDC_DWELL).GetCheck(IDC_DWELL));
    ASSERT_TRUE(driver.select(IDC_AXIS1, 1));
    ASSERT_TRUE(driver.select(IDC_AXIS2, 2));
    ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
    EXPECT_EQ(driver.utf8(IDC_PROGRAM),
              "(smptime=15.08)\r\nG91G94G64G49G40\r\nG17\r\nG02I20.F1000.P2\r\nM30\r\n");
    EXPECT_TRUE(driver.enabled(IDC_MEASURE));

    // A spindle as the first axis of the time series: nothing to send or build.
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 0));
    ASSERT_TRUE(driver.select(IDC_PROG_TYPE, kProgReciprocation));
    ASSERT_TRUE(driver.select(IDC_AXIS1, 4));
    EXPECT_FALSE(driver.controls(IDC_SEND_PROGRAM).GetCheck(IDC_SEND_PROGRAM));
    for (UINT id : {IDC_SEND_PROGRAM, IDC_STROKE, IDC_MAKE_PROGRAM, IDC_TEST_PROGRAM})
        EXPECT_FALSE(driver.enabled(id)) << id;
    EXPECT_TRUE(driver.enabled(IDC_MEASURE));
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
}

TEST_F(LauncherOnNc, ATestOutsideMdiModeAsksForIt) {
    nc.set_mode(1, sim::kModeMem);
    open_with_program();
    const auto boxes = test_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "MDIﾓｰﾄﾞに設定してください｡( 系統 1 )");
    EXPECT_FALSE(nc.get_file(kMdiProgram).has_value());
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

TEST_F(LauncherOnNc, ATestThatFindsNoProgramAreaShowsBothBoxes) {
    nc.set_mode(1, sim::kModeMdi);
    nc.set_program_area_full(true);
    open_with_program();
    const auto boxes = test_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], "NCにﾌﾟﾛｸﾞﾗﾑ保持用の空き領域がありません｡");
    EXPECT_EQ(boxes[2], "ﾃｽﾄが中断されました｡");
    EXPECT_FALSE(std::filesystem::exists(scratch));

    // With room, the NC holds the shown program.
    nc.set_program_area_full(false);
    EXPECT_EQ(test_boxes().size(), 1u);
    EXPECT_EQ(nc.get_file(kMdiProgram).value_or(""), std::string(driver.text(IDC_PROGRAM).view()) + "%");
}

TEST_F(LauncherOnNc, TheEditMenuFollowsTheFocusAndTheClipboard) {
    open();
    ASSERT_TRUE(driver.set_text(IDC_STROKE, "250"));
    ASSERT_TRUE(driver.select_text(IDC_STROKE, 0, 2));
    ASSERT_TRUE(driver.command(ID_LAUNCHER_COPY)) << driver.failure();
    EXPECT_EQ(platform::uikit::clipboard::text(), "25");
    ASSERT_TRUE(driver.command(ID_LAUNCHER_CUT));
    EXPECT_EQ(driver.utf8(IDC_STROKE), "0");
    EXPECT_EQ(dialog->GetWork().m_strStroke, "0");  // the edit's handler saw the cut
    ASSERT_TRUE(driver.command(ID_LAUNCHER_PASTE));
    EXPECT_EQ(driver.utf8(IDC_STROKE), "250");
    // No selection: Cut and Copy are grey; a button has no Paste either.
    ASSERT_TRUE(driver.select_text(IDC_STROKE, 1, 1));
    EXPECT_FALSE(driver.command(ID_LAUNCHER_COPY));
    ASSERT_TRUE(driver.focus(IDCANCEL));
    EXPECT_FALSE(driver.command(ID_LAUNCHER_PASTE));
    platform::uikit::clipboard::clear();
    ASSERT_TRUE(driver.focus(IDC_STROKE));
    EXPECT_FALSE(driver.command(ID_LAUNCHER_PASTE));
    // Close stores the work into the item and writes the file.
    ASSERT_TRUE(driver.command(ID_LAUNCHER_CLOSE));
    EXPECT_EQ(driver.result(), IDCANCEL);
    CProgramInfo stored;
    ReadItemSection(framework::CKvtIniAccessor(kSettingsFile), 0, stored);
    EXPECT_EQ(stored.m_strStroke, "250");
}

TEST_F(LauncherOnNc, ReopensOnTheStoredItemAndResetsAnAxisBeyondTheList) {
    const std::string file = (platform::fs::user_data_dir() / kSettingsFile).string();
    for (const auto& [section, key, value] :
         std::vector<std::tuple<const char*, const char*, const char*>>{{"ProbeHub_Pre", "MesItem", "1"},
                                                                        {"CircleError_Pre", "ProgType", "1"},
                                                                        {"CircleError_Pre", "Axis1", "1"},
                                                                        {"CircleError_Pre", "Axis2", "2"},
                                                                        {"TimeSeries_Pre", "Axis1", "9"}}) {
        WritePrivateProfileString(section, key, value, file.c_str());
    }
    open();
    EXPECT_EQ(driver.controls(IDC_MES_ITEM).GetCurSel(IDC_MES_ITEM), 1);
    EXPECT_EQ(driver.utf8(IDC_AXIS1), "$1-Y");
    EXPECT_EQ(driver.utf8(IDC_AXIS2), "$1-Z");
    EXPECT_TRUE(driver.box_texts().empty());

    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 0));
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "測定対象軸の設定に不適切なものがあります｡\n測定対象軸に初期値を設定します｡");
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, 0u);
    EXPECT_EQ(driver.utf8(IDC_AXIS1), "$1-X");
    EXPECT_EQ(dialog->GetWork().m_nAxis1, 0);
}

TEST_F(LauncherOnNc, TheTapAndThePlaneFollowTheNcsBaseAxes) {
    open();
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 2));  // the synchronous tap
    ASSERT_TRUE(driver.select(IDC_AXIS1, 2));     // $1-Y cannot tap
    ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "X軸､Z軸以外は選択できません｡");
    EXPECT_TRUE(driver.text(IDC_PROGRAM).IsEmpty());
    ASSERT_TRUE(driver.select(IDC_AXIS1, 3));
    ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
    EXPECT_EQ(driver.utf8(IDC_PROGRAM),
              "(smptime=36.50)\r\nG91G94G64G49G40\r\nS100\r\nG74Z-30.R0.P0.5F1.L1,R1\r\nG04X1.\r\nM30\r\n");

    // No base axis of the system is X: the circle of X and Y has one plane code only.
    ASSERT_EQ(framework::Kvtif().NcSetParameter(0, 0, "BASE_I", "W", 16), 0);
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));
    ASSERT_TRUE(driver.select(IDC_AXIS1, 1));
    ASSERT_TRUE(driver.select(IDC_AXIS2, 2));
    ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
    ASSERT_EQ(driver.box_texts().size(), 2u);
    EXPECT_EQ(driver.box_texts()[1],
              "NC側で平面を構成する基本軸ﾊﾟﾗﾒｰﾀが設定されていません｡適切な値を設定して下さい｡");
    EXPECT_TRUE(driver.text(IDC_PROGRAM).IsEmpty());
    EXPECT_FALSE(driver.enabled(IDC_MEASURE));
}

TEST_F(LauncherOnNc, MeasureWithoutAutoScaleNeedsTheHostsLastCircleScaleAndHandsItOn) {
    open();
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));
    ASSERT_TRUE(driver.select(IDC_AXIS1, 1));
    ASSERT_TRUE(driver.select(IDC_AXIS2, 2));
    ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
    ASSERT_TRUE(driver.check(IDC_AUTO_SCALE, false));
    ASSERT_TRUE(driver.click(IDC_MEASURE));  // the host has drawn no circle yet
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "ｵｰﾄｽｹｰﾙの前回値が保持されていません｡\nｵｰﾄｽｹｰﾙをｵﾝに設定してください｡");
    EXPECT_FALSE(driver.ended());

    const std::string kvt = kvtif_testing::kvt_ini();
    WritePrivateProfileString("AxisInfo", "GraphType0", "2", kvt.c_str());
    WritePrivateProfileString("AxisInfo", "CircleScale0", "0.5", kvt.c_str());
    ASSERT_TRUE(driver.click(IDC_MEASURE));
    EXPECT_EQ(driver.box_texts().size(), 1u);
    ASSERT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), kStartMeasurement);
    char text[64] = {};
    const std::string file = (platform::fs::user_data_dir() / kSettingsFile).string();
    GetPrivateProfileString("CircleError", "Scale", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "5.000000e-01");
    GetPrivateProfileString("CircleError_Pre", "AutoScale", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "0");
    EXPECT_EQ(std::string(dialog->GetPluginPath().view()).ends_with("Roundness.pin"), true);
}

// The program box edited by hand: a program ended as users end one
// ("N20 M30") is handed over and the measurement's reader takes it; one
// without its M code is mended first while it is to be sent, the launcher
// saying what it lacks and handing nothing over. A program that is not sent
// is not the launcher's to refuse: it goes over as it stands.
TEST_F(LauncherOnNc, MeasureHandsOverAProgramEndedByHandAndRefusesOneToSendWithoutItsMCode) {
    for (const bool send : {true, false}) {
        SCOPED_TRACE(send ? "sent" : "not sent");
        open_with_program();
        const std::string made = driver.text(IDC_PROGRAM).GetString();
        ASSERT_TRUE(made.ends_with("\r\nM30\r\n")) << made;
        const std::string body = made.substr(0, made.size() - 5);
        const std::filesystem::path file = framework::ResolveProgramPath(dialog->GetProgramPath());
        std::filesystem::remove(file);
        // Edited while it is to be sent (the box takes text only then), then sent or not.
        const auto edit = [&](const std::string& text) {
            ASSERT_TRUE(driver.check(IDC_SEND_PROGRAM, true));
            ASSERT_TRUE(driver.set_text(IDC_PROGRAM, text));
            ASSERT_TRUE(driver.check(IDC_SEND_PROGRAM, send));
        };

        const std::size_t boxes = driver.box_texts().size();
        const std::string unended = body + "G04X1.\r\n";
        edit(unended);
        ASSERT_TRUE(driver.click(IDC_MEASURE));
        if (send) {
            EXPECT_FALSE(driver.ended());
            ASSERT_EQ(driver.box_texts().size(), boxes + 1);
            // The program's last block, on its last line, holds no M code; the
            // box names the file as it is on this system.
            const long lastLine = std::count(unended.begin(), unended.end(), '\n');
            EXPECT_EQ(driver.box_texts().back(),
                      "ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%\"の行で終わっていません｡" + std::to_string(lastLine) +
                          "行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡\n" + file.string());
            EXPECT_FALSE(std::filesystem::exists(file)) << "nothing handed over";
        } else {
            ASSERT_TRUE(driver.ended()) << driver.box_texts().back();
            EXPECT_EQ(driver.box_texts().size(), boxes) << driver.box_texts().back();
            CString lines;
            EXPECT_EQ(framework::ReadProgramLines(dialog->GetProgramPath(), lines),
                      framework::ProgramFileState::Refused);
            EXPECT_EQ(lines.GetString(), unended) << "handed over as it stands";
            continue;
        }

        const std::string edited = body + "N20 M30\r\n";
        edit(edited);
        ASSERT_TRUE(driver.click(IDC_MEASURE));
        ASSERT_TRUE(driver.ended()) << driver.box_texts().back();
        EXPECT_EQ(driver.result(), kStartMeasurement);
        measure::CMesProgramData program;
        EXPECT_EQ(program.Load(dialog->GetProgramPath()), 1);
        EXPECT_EQ(program.m_sProgram.GetString(), edited);
        EXPECT_FALSE(framework::IsCutProgramFile(dialog->GetProgramPath())) << "the runners send it";
        EXPECT_EQ(driver.box_texts().size(), boxes + 1);
    }
}

// Nothing to send: a spindle as the first axis (the program box and 作成 are
// off), and an axis whose program is not sent and was never made. 測定 hands
// each over at once, with no box, for the operator's own program.
class LauncherWithoutAProgramToSend : public LauncherOnNc, public ::testing::WithParamInterface<bool> {};

TEST_P(LauncherWithoutAProgramToSend, MeasureHandsOverWithNoBox) {
    const bool spindle = GetParam();
    open();
    ASSERT_TRUE(driver.select(IDC_AXIS1, spindle ? 4 : 1));
    if (!spindle) {
        ASSERT_TRUE(driver.check(IDC_SEND_PROGRAM, false));
    }
    ASSERT_TRUE(driver.text(IDC_PROGRAM).IsEmpty());
    EXPECT_FALSE(driver.enabled(IDC_PROGRAM));
    ASSERT_TRUE(driver.enabled(IDC_MEASURE));
    ASSERT_TRUE(driver.click(IDC_MEASURE));
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    ASSERT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), kStartMeasurement);
    CProgramInfo stored;
    ReadItemSection(framework::CKvtIniAccessor(kSettingsFile), 0, stored);
    EXPECT_EQ(stored.m_nSendPrg, 0);
    EXPECT_EQ(stored.m_nAxis1, spindle ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(SpindleAndUnsent, LauncherWithoutAProgramToSend, ::testing::Bool());

// The axes stay what the user chose: through a change of measurement and
// back, and into the next opening; an item never measured takes the axes
// last chosen, or the first that fit (the second never the first again).
TEST_F(LauncherOnNc, KeepsTheAxesChosenAcrossItemsAndOpenings) {
    const auto axes = [](const Driver& d) { return std::pair(d.utf8(IDC_AXIS1), d.utf8(IDC_AXIS2)); };
    using Axes = std::pair<std::string, std::string>;
    open();  // no settings yet
    EXPECT_EQ(axes(driver), Axes("$1-X", ""));
    EXPECT_TRUE(driver.enabled(IDC_MAKE_PROGRAM));
    ASSERT_TRUE(driver.select(IDC_AXIS1, 2));
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));  // the circle moves two axes
    EXPECT_EQ(axes(driver), Axes("$1-Y", "$1-X"));
    EXPECT_TRUE(driver.enabled(IDC_MAKE_PROGRAM));
    ASSERT_TRUE(driver.select(IDC_AXIS2, 3));
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 0));
    EXPECT_EQ(axes(driver), Axes("$1-Y", ""));
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));
    EXPECT_EQ(axes(driver), Axes("$1-Y", "$1-Z"));
    ASSERT_TRUE(driver.command(ID_LAUNCHER_CLOSE));
    ASSERT_TRUE(driver.ended());
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();

    Driver again;
    CMesProgMakeDlg reopened;
    reopened.CheckConnection();
    ASSERT_TRUE(again.open(reopened));
    EXPECT_EQ(again.controls(IDC_MES_ITEM).GetCurSel(IDC_MES_ITEM), 1);
    EXPECT_EQ(axes(again), Axes("$1-Y", "$1-Z"));
    ASSERT_TRUE(again.select(IDC_MES_ITEM, 0));
    EXPECT_EQ(axes(again), Axes("$1-Y", ""));
    // A second axis that would repeat the first gives way to the first other one.
    ASSERT_TRUE(again.select(IDC_AXIS1, 3));
    ASSERT_TRUE(again.select(IDC_MES_ITEM, 3));  // the square, never chosen
    EXPECT_EQ(axes(again), Axes("$1-Z", "$1-X"));
    // A spindle is kept where it was chosen, never carried to another item:
    // it would turn off the sending of that item's program.
    ASSERT_TRUE(again.select(IDC_MES_ITEM, 0));
    ASSERT_TRUE(again.select(IDC_AXIS1, 4));
    EXPECT_FALSE(again.controls(IDC_SEND_PROGRAM).GetCheck(IDC_SEND_PROGRAM));
    ASSERT_TRUE(again.select(IDC_MES_ITEM, 2));  // the tap, never chosen
    EXPECT_EQ(axes(again), Axes("$1-X", ""));
    EXPECT_TRUE(again.controls(IDC_SEND_PROGRAM).GetCheck(IDC_SEND_PROGRAM));
    ASSERT_TRUE(again.select(IDC_MES_ITEM, 0));
    EXPECT_EQ(axes(again), Axes("SP-1", ""));
    EXPECT_TRUE(again.box_texts().empty()) << again.box_texts().front();
    EXPECT_TRUE(again.cancel());
}

// While 作成, ﾃｽﾄ or 測定 is grey, the line below the buttons says what it
// lacks, one line per grey button; a line goes once the button is usable.
TEST_F(LauncherOnNc, SaysWhatEachGreyButtonLacks) {
    const std::string chooseAxis1 = "軸1を選択してください｡";
    const std::string chooseAxis2 = "軸2を選択してください｡";
    const std::string makeIt = "加工ﾌﾟﾛｸﾞﾗﾑがありません｡作成してください｡";
    const std::string special = "主軸･PLC軸の加工ﾌﾟﾛｸﾞﾗﾑは作成･送信しません｡";
    const std::string notSent = "加工ﾌﾟﾛｸﾞﾗﾑを送信する設定ではありません｡";
    open();
    const struct {
        const char* step;
        std::function<void()> act;
        std::string hint;
    } steps[] = {
        {"opened on the first axis", [] {}, "ﾃｽﾄ: " + makeIt + "\n測定: " + makeIt},
        {"no axis", [&] { ASSERT_TRUE(driver.select(IDC_AXIS1, 0)); },
         "作成: " + chooseAxis1 + "\nﾃｽﾄ: " + makeIt + "\n測定: " + chooseAxis1},
        {"a spindle", [&] { ASSERT_TRUE(driver.select(IDC_AXIS1, 4)); }, "作成: " + special + "\nﾃｽﾄ: " + special},
        {"an axis, not sent", [&] {
             ASSERT_TRUE(driver.select(IDC_AXIS1, 1));
             ASSERT_TRUE(driver.check(IDC_SEND_PROGRAM, false));
         },
         "ﾃｽﾄ: " + notSent},
        {"the circle without its second axis", [&] {
             ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));
             ASSERT_TRUE(driver.check(IDC_SEND_PROGRAM, true));
             ASSERT_TRUE(driver.select(IDC_AXIS2, 0));
         },
         "作成: " + chooseAxis2 + "\nﾃｽﾄ: " + makeIt + "\n測定: " + chooseAxis2},
        {"built", [&] {
             ASSERT_TRUE(driver.select(IDC_AXIS2, 2));
             ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
         },
         ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        // One line a button, whatever the hint says, so that nothing moves.
        const std::string shown = driver.utf8(IDC_BUTTON_HINT);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of('\n') + 1), s.hint);
        for (const UINT button : {IDC_MAKE_PROGRAM, IDC_TEST_PROGRAM, IDC_MEASURE}) {
            const std::string name = driver.utf8(button) + ": ";
            EXPECT_EQ(driver.enabled(button), s.hint.find(name) == std::string::npos) << name;
        }
    }
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
}

// An item never set takes the axes last chosen only where its own rules take
// them: the tap X or Z, the circle X, Y or Z, its second axis in the first
// one's part system. Where they refuse the axis last chosen the list stays
// empty and the hint says why, so that 作成 never answers with a refusal.
struct KeptAxisCase {
    const char* machine;
    const char* chosen;  // the time series' first axis
    int item;            // the item then chosen
    const char* axis1;
    const char* axis2;
    const char* hint;  // 作成's line below the buttons; empty: 作成 builds
};

void PrintTo(const KeptAxisCase& c, std::ostream* os) { *os << c.machine << ", " << c.chosen << ", item " << c.item; }

class LauncherOnMachine : public LauncherOnNc, public ::testing::WithParamInterface<KeptAxisCase> {
protected:
    LauncherOnMachine() : LauncherOnNc(shipped(GetParam().machine)) {}
};

TEST_P(LauncherOnMachine, OffersAKeptAxisOnlyWhereTheItemsRulesTakeIt) {
    const KeptAxisCase& c = GetParam();
    open();
    ASSERT_TRUE(driver.select(IDC_AXIS1, entry_of(driver, IDC_AXIS1, c.chosen)));
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, c.item));
    EXPECT_EQ(driver.utf8(IDC_AXIS1), c.axis1);
    EXPECT_EQ(driver.utf8(IDC_AXIS2), c.axis2);
    const std::string hint = hint_of(driver);
    if (std::string(c.hint).empty()) {
        EXPECT_EQ(hint.find("作成: "), std::string::npos) << hint;
    } else {
        EXPECT_EQ(hint.substr(0, hint.find('\n')), c.hint);
    }
    EXPECT_EQ(driver.enabled(IDC_MAKE_PROGRAM), std::string(c.hint).empty());
    if (driver.enabled(IDC_MAKE_PROGRAM)) {
        ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
        EXPECT_FALSE(driver.text(IDC_PROGRAM).IsEmpty());
    }
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
}

INSTANTIATE_TEST_SUITE_P(
    ShippedMachines, LauncherOnMachine,
    ::testing::Values(
        // The second part system's X: the circle's second axis is its Z, not the first system's X.
        KeptAxisCase{"two_systems", "$2-X", 1, "$2-X", "$2-Z", ""},
        KeptAxisCase{"two_systems", "$1-Y", 3, "$1-Y", "$1-X", ""},
        KeptAxisCase{"two_systems", "$2-Z", 2, "$2-Z", "", ""},
        KeptAxisCase{"default", "$1-Y", 2, "", "", "作成: 同期ﾀｯﾌﾟの軸1はX軸かZ軸です($1-Yは選べません)｡"},
        KeptAxisCase{"tandem", "$1-V", 1, "", "", "作成: 円弧･四角の軸1はX軸､Y軸､Z軸です($1-Vは選べません)｡"},
        KeptAxisCase{"tandem", "$1-V", 2, "", "", "作成: 同期ﾀｯﾌﾟの軸1はX軸かZ軸です($1-Vは選べません)｡"}),
    [](const ::testing::TestParamInfo<KeptAxisCase>& info) {
        return std::string(info.param.machine) + "_" + std::to_string(info.index);
    });

// Settings kept on the tandem machine, opened on the machine with two part
// systems: an axis goes to the axis of its name, and one the NC lacks is
// emptied and named, never replaced by the axis that has its number here; the
// program made for tandem's V is not measured on this NC until made again.
class LauncherFromTandem : public LauncherOnNc {
protected:
    LauncherFromTandem() : LauncherOnNc(shipped("two_systems")) {}
};

TEST_F(LauncherFromTandem, KeepsAnAxisByItsNameAndEmptiesOneTheNcLacks) {
    const std::string file = (platform::fs::user_data_dir() / kSettingsFile).string();
    const char* tandem = "$1-X,$1-Y,$1-Z,$1-V,SP-1";
    write_settings({
        {"ProbeHub_Pre", "MesItem", "0"},
        {"TimeSeries_Pre", "Axis1", "3"},  // $1-V; $2-X has that number here
        {"TimeSeries_Pre", "NcAxes", tandem},
        {"TimeSeries_Pre", "Program", "(smptime=13.00)!!G91G94G64G49G40!!N1G01V100.F1000.!!M30!!"},
        {"TimeSeries_Pre", "ProgramAxes", "$1-V"},
        {"TimeSeries_Pre", "ProgramNc", tandem},
        {"CircleError_Pre", "ProgType", "1"},
        {"CircleError_Pre", "Axis1", "1"},
        {"CircleError_Pre", "Axis2", "2"},
        {"CircleError_Pre", "NcAxes", tandem},
    });
    open();
    EXPECT_EQ(driver.utf8(IDC_AXIS1), "");
    const std::string lacks = "保存されていた軸1の$1-VはこのNCにありません｡軸1を選択してください｡";
    const std::string elsewhere = "加工ﾌﾟﾛｸﾞﾗﾑは別のNCで作成されたものです｡作成し直してください｡";
    EXPECT_EQ(hint_of(driver), "作成: " + lacks + "\nﾃｽﾄ: " + elsewhere + "\n測定: " + lacks);
    EXPECT_FALSE(driver.enabled(IDC_MEASURE));
    // The axis chosen, the program is still tandem's.
    ASSERT_TRUE(driver.select(IDC_AXIS1, entry_of(driver, IDC_AXIS1, "$2-X")));
    EXPECT_EQ(hint_of(driver), "ﾃｽﾄ: " + elsewhere + "\n測定: " + elsewhere);
    EXPECT_FALSE(driver.enabled(IDC_MEASURE));
    driver.answer(IDYES);
    ASSERT_TRUE(driver.click(IDC_MAKE_PROGRAM));
    EXPECT_NE(driver.utf8(IDC_PROGRAM).find("X100."), std::string::npos) << driver.utf8(IDC_PROGRAM);
    EXPECT_EQ(hint_of(driver), "");
    EXPECT_TRUE(driver.enabled(IDC_MEASURE));
    // Made for $2-X: another axis chosen makes it another axis's program.
    ASSERT_TRUE(driver.select(IDC_AXIS1, entry_of(driver, IDC_AXIS1, "$1-X")));
    const std::string other = "加工ﾌﾟﾛｸﾞﾗﾑは$2-Xのものです｡作成し直してください｡";
    EXPECT_EQ(hint_of(driver), "ﾃｽﾄ: " + other + "\n測定: " + other);

    // The circle's axes are here under their names.
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 1));
    EXPECT_EQ(driver.utf8(IDC_AXIS1), "$1-Y");
    EXPECT_EQ(driver.utf8(IDC_AXIS2), "$1-Z");
    ASSERT_EQ(driver.box_texts().size(), 1u) << driver.box_texts().back();  // 作成's question

    // What the file keeps now counts this NC's axes; the program is $2-X's.
    ASSERT_TRUE(driver.command(ID_LAUNCHER_CLOSE));
    char text[256] = {};
    GetPrivateProfileString("TimeSeries_Pre", "NcAxes", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "$1-X,$1-Y,$1-Z,$2-X,$2-Z,SP-1");
    GetPrivateProfileString("TimeSeries_Pre", "ProgramAxes", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "$2-X");
}

// The other way, settings kept on the machine with two part systems opened on
// the tandem machine: the spindle is the spindle whatever its number, and the
// second part system's axes are not taken for the axes of their numbers here
// (V and the spindle).
class LauncherFromTwoSystems : public LauncherOnNc {
protected:
    LauncherFromTwoSystems() : LauncherOnNc(shipped("tandem")) {}
};

TEST_F(LauncherFromTwoSystems, MovesTheSpindleToItsNameAndEmptiesTheSecondSystemsAxes) {
    const char* twoSystems = "$1-X,$1-Y,$1-Z,$2-X,$2-Z,SP-1";
    write_settings({
        {"ProbeHub_Pre", "MesItem", "1"},
        {"TimeSeries_Pre", "Axis1", "5"},  // the spindle
        {"TimeSeries_Pre", "NcAxes", twoSystems},
        {"CircleError_Pre", "ProgType", "1"},
        {"CircleError_Pre", "Axis1", "3"},  // $2-X: V has its number here
        {"CircleError_Pre", "Axis2", "4"},  // $2-Z: the spindle has its number here
        {"CircleError_Pre", "NcAxes", twoSystems},
    });
    open();
    EXPECT_EQ(driver.utf8(IDC_AXIS1), "");
    EXPECT_EQ(driver.utf8(IDC_AXIS2), "");
    EXPECT_EQ(hint_of(driver).substr(0, hint_of(driver).find('\n')),
              "作成: 保存されていた軸1の$2-XはこのNCにありません｡軸1を選択してください｡");
    ASSERT_TRUE(driver.select(IDC_AXIS1, entry_of(driver, IDC_AXIS1, "$1-X")));
    EXPECT_EQ(hint_of(driver).substr(0, hint_of(driver).find('\n')),
              "作成: 保存されていた軸2の$2-ZはこのNCにありません｡軸2を選択してください｡");
    ASSERT_TRUE(driver.select(IDC_MES_ITEM, 0));
    EXPECT_EQ(driver.utf8(IDC_AXIS1), "SP-1");
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
}

// No NC answers: the library loads but its link does not open.
class LauncherWithoutNc : public ::testing::Test {
protected:
    void SetUp() override {
        remove_settings();
        ::setenv("AXIOTUNE_NCSIM_SOCKET", (platform::fs::user_data_dir() / "no-nc.sock").c_str(), 1);
        kvtif_testing::write_file(kvtif_testing::kvt_ini(),
                                  "[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n");
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        framework::Kvtif().Load();
        ASSERT_TRUE(framework::Kvtif().IsLoaded());
        framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
        ASSERT_FALSE(framework::Kvtif().IsReady());
    }
    void TearDown() override {
        framework::Kvtif().Unload(framework::kPinProbeHub);
        platform::fs::set_program_dir_override({});
    }
};

TEST_F(LauncherWithoutNc, ListsXYZAndKeepsTestAndMeasureOff) {
    Driver driver;
    bool shown = false;
    driver.on_modal(IDD_MES_PROG_MAKE, [&shown](Driver& d) {
        shown = true;
        EXPECT_EQ(items_of(d, IDC_AXIS1), (std::vector<std::string>{"", "X", "Y", "Z"}));
        EXPECT_EQ(d.utf8(IDC_UNIT_VELOCITY), "[mm/min]");
        ASSERT_TRUE(d.select(IDC_AXIS1, 1));
        ASSERT_TRUE(d.click(IDC_MAKE_PROGRAM));
        EXPECT_EQ(d.utf8(IDC_PROGRAM), "(smptime=13.00)\r\nG91G94G64G49G40\r\nN1G01X100.F1000.\r\nG04X0.5\r\n"
                                       "G01X-100.F1000.\r\nG04X0.5\r\nM30\r\n");
        EXPECT_FALSE(d.enabled(IDC_TEST_PROGRAM));
        EXPECT_FALSE(d.enabled(IDC_MEASURE));
        EXPECT_EQ(d.utf8(IDC_BUTTON_HINT), "ﾃｽﾄ: NCと接続されていません｡\n測定: NCと接続されていません｡\n");
        // Rapid traverse has no known speed; cutting feed brings the stored rate back.
        ASSERT_TRUE(d.select(IDC_FEED, 0));
        EXPECT_EQ(d.utf8(IDC_VELOCITY), "*****");
        ASSERT_TRUE(d.select(IDC_FEED, 1));
        EXPECT_EQ(d.utf8(IDC_VELOCITY), "1000");
        EXPECT_TRUE(d.cancel());
    });
    RunLauncher();
    ASSERT_TRUE(shown);
    ASSERT_FALSE(driver.box_texts().empty());
    // E001 names the route, the address and the controller it tried.
    EXPECT_EQ(driver.box_texts().front(), "E001 NCとの接続ができませんでした｡\n経路: TCP1 127.0.0.1,683 (R5QT)");
    EXPECT_EQ(driver.box_texts().size(), 1u) << driver.box_texts().back();
}

}  // namespace
