// Test on the NC over the NC interface library on the simulated NC: only in
// MDI mode, with room for the program and G-code settings that fit; no
// test.eia is left behind. The square's corners on a diameter axis read the
// NC's diameter flag through the same library.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugins/probehub/nc_test_run.h"
#include "plugins/probehub/program_info.h"
#include "plugins/probehub/settings.h"
#include "sim/nc.h"

namespace {

using namespace probehub;

constexpr char kMdiProgram[] = "M01:\\PRG\\MDI\\MDI.PRG";
// The text holds "X20.F1000." just once, because the return move reads "X-20.F1000.", so the alarm
// test can replace the feed of the first move alone. The lines end in CRLF, and the copy on the NC
// is expected to match this text byte for byte with "%" appended.
const std::string kProgram =
    "(smptime=2.40)\r\nG91G94G64G49G40\r\nN1G01X20.F1000.\r\nG04X0\r\nG01X-20.F1000.\r\nG04X0\r\nM30\r\n";

class TestOnTheNc : public framework_testing::WrapperOnNc<framework::kPinProbeHub, framework_testing::Link::Open> {
protected:
    // The base class runs first, then the settings file and any earlier MDI program are deleted. A
    // test that finds the MDI file can therefore put it down to its own transfer, and one that
    // changes a setting must do so after this point.
    void SetUp() override {
        WrapperOnNc::SetUp();
        std::remove(ini.GetFileName());
        CProgramInfo item;
        ReadItemSection(ini, 0, item);  // a machining centre of G-code system 2
        nc.remove_file(kMdiProgram);
    }
    // Answers Yes to the boxes and returns their texts as UTF-8 in the order shown, so index 0 is
    // the question and any refusal follows it. The responder lives only as long as this call; a
    // test that waits for a later box needs its own.
    std::vector<std::string> run_test() {
        platform::message_box::ScopedResponder boxes;
        boxes.responder.answer(IDYES);
        TestProgramOnNc(CString(std::string_view(kProgram)), 0, ini, ItemSection(0), watch);
        std::vector<std::string> texts;
        for (const auto& box : boxes.responder.boxes()) texts.push_back(platform::codec::to_utf8(box.text));
        return texts;
    }

    framework::CKvtIniAccessor ini{kSettingsFile};
    framework::CTestRunWatch watch;
    const std::filesystem::path scratch = platform::fs::user_data_dir() / "Program" / "test.eia";
};

TEST_F(TestOnTheNc, TransfersTheProgramInMdiModeOnly) {
    nc.set_mode(1, sim::kModeMdi);
    auto boxes = run_test();
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();  // the question alone
    EXPECT_EQ(nc.get_file(kMdiProgram).value_or(""), kProgram + "%");
    EXPECT_FALSE(std::filesystem::exists(scratch));

    // Without this the copy sent in the first half would still be there, and the last check for an
    // absent file would fail.
    nc.remove_file(kMdiProgram);
    nc.set_mode(1, sim::kModeMem);
    boxes = run_test();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "MDIﾓｰﾄﾞに設定してください｡( 系統 1 )");
    EXPECT_FALSE(nc.get_file(kMdiProgram).has_value());
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

// The run the operator starts (here the NC's automatic operator) is followed:
// one that an NC alarm stops is said with the alarm's text.
TEST_F(TestOnTheNc, ARunThatAnNcAlarmStopsIsSaidWithTheAlarmsText) {
    nc.set_mode(1, sim::kModeMdi);
    platform::message_box::ScopedResponder boxes;
    boxes.responder.answer(IDYES);
    std::string program = kProgram;
    program.replace(program.find("X20.F1000."), std::string("X20.F1000.").size(), "X20.F0.");
    TestProgramOnNc(CString(std::string_view(program)), 0, ini, ItemSection(0), watch);
    // Advances the clock by at most 300 steps of 100 ms, 30 seconds in all, and pumps pending
    // window messages after each step so the watch can act. The loop ends early once following
    // stops; the box count below then tells whether the alarm was reported.
    for (int i = 0; i < 300 && watch.IsFollowing(); ++i) {
        clock.advance(std::chrono::milliseconds(100));
        platform::window::pump_pending();
    }
    const auto shown = boxes.responder.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(platform::codec::to_utf8(shown[1].text), "ﾃｽﾄ運転がNCのｱﾗｰﾑで停止しました｡\n3行目: 送り速度の指令がありません");
    nc.reset();
}

TEST_F(TestOnTheNc, AFullProgramAreaShowsBothBoxes) {
    nc.set_mode(1, sim::kModeMdi);
    nc.set_program_area_full(true);
    const auto boxes = run_test();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], "NCにﾌﾟﾛｸﾞﾗﾑ保持用の空き領域がありません｡");
    EXPECT_EQ(boxes[2], "ﾃｽﾄが中断されました｡");
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

TEST_F(TestOnTheNc, AProgramForAnotherGCodeSeriesIsNotSent) {
    nc.set_mode(1, sim::kModeMdi);
    WritePrivateProfileString(ItemSection(0), "Machine", "0", ini.GetFileName());  // a lathe's programs
    const auto boxes = run_test();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "測定ﾌﾟﾛｸﾞﾗﾑとNCﾊﾟﾗﾒｰﾀの整合性がありません｡NCﾊﾟﾗﾒｰﾀ(Gｺｰﾄﾞ系列､AbsIncの設定)を確認してください｡");
    EXPECT_FALSE(nc.get_file(kMdiProgram).has_value());
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

TEST_F(TestOnTheNc, TheSquaresCornerSpeedComesFromTheNc) {
    CProgramInfo info;
    ReadItemSection(ini, 0, info);
    info.m_nProgType = kProgSquare;
    // With no feed of its own, the square is expected to take its corner speed from the NC.
    info.m_nFeed = 0;
    info.m_nAxis1 = 0;
    info.m_nAxis2 = 1;
    info.m_strPlane = "IJ";
    info.m_nNcConnected = 1;
    CStringArray xyz;
    for (const char* a : {"X", "Y", "Z"}) xyz.Add(a);
    platform::message_box::ScopedResponder boxes;
    ASSERT_EQ(info.BuildProgram(xyz, xyz), 1);
    int speed = 0;
    // The expected speed is read from the NC rather than written here, so the test holds for
    // whatever value the simulator has. A speed of 1000, for instance, makes the text searched for
    // "R20.F1000".
    ASSERT_EQ(KvtifProgramNc().ReadG1MaxSpeed(0, speed), 1);
    ASSERT_GT(speed, 0);
    const CString feed = "R20.F" + FormatNumber(speed);
    EXPECT_NE(info.m_Program.GetText().Find(feed), -1) << info.m_Program.GetText().str();
    EXPECT_TRUE(boxes.responder.boxes().empty());
}

}  // namespace
