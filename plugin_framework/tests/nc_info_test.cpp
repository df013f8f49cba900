// The NC information helpers over the stand-in library, and the value helpers.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/uikit/driver.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/nc_info.h"
#include "fake_link.h"

namespace {

struct ControllerCase {
    const char* controller;
    const char* tcp;
    int type;
    int result;
};

// Controller name and port must fit together: R5QT with 683 is type 0, R31 with 64758 is type 1.
// The name is case-sensitive, and "683" without a comma is refused although the number is right.
TEST(NcControllerType, TakesTheControllerAndThePortAfterTheComma) {
    pftest::OpenLink link;
    for (const ControllerCase& c : {ControllerCase{"R5QT", "192.168.1.2,683", 0, 0},
                                    ControllerCase{"R31", "10.0.0.1,64758", 1, 0},
                                    ControllerCase{"r5qt", "192.168.1.2,683", -1, -2},
                                    ControllerCase{"R5QT", "192.168.1.2,684", -1, -2},
                                    ControllerCase{"R5QT", "683", -1, -2},
                                    ControllerCase{"!fail", "1,683", -1, -2}}) {
        link.fake.set_text("comm:Controller", c.controller);
        link.fake.set_text("comm:TCP", c.tcp);
        // 9 is no valid answer, so the expected -1 shows that a failure overwrites the caller's
        // variable.
        int type = 9;
        EXPECT_EQ(framework::GetNcControllerType(type), c.result) << c.controller << " " << c.tcp;
        EXPECT_EQ(type, c.type) << c.controller << " " << c.tcp;
    }
}

struct ModelCase {
    const char* type;
    int code;
    int result;
};

// In "ABCD1018XYZ" the characters five to eight are "1018", which gives code 14; what follows is
// ignored. A text too short or a failed read leaves the caller's 9, whereas four unknown
// characters set -1. All three answer -2.
TEST(NcModelCode, ReadsTheFourCharactersFromTheFifth) {
    pftest::OpenLink link;
    for (const ModelCase& c : {ModelCase{"ABCD1018XYZ", 14, 0}, ModelCase{"ABCD1018", 14, 0},
                               ModelCase{"ABCD1006", 0, 0}, ModelCase{"ABCD1002", 15, 0},
                               ModelCase{"ABCD101", 9, -2}, ModelCase{"ABCD9999", -1, -2},
                               ModelCase{"!fail", 9, -2}}) {
        link.fake.set_text("TYPE", c.type);
        int code = 9;
        EXPECT_EQ(framework::GetNcModelCode(code), c.result) << c.type;
        EXPECT_EQ(code, c.code) << c.type;
    }
}

struct InchCase {
    const char* controller;  // with its port
    // Counts only for a type 0 controller; g20Item counts only for type 1. The cases fill the
    // source that must be ignored with the opposite value or a failure-neutral one.
    const char* inchParameter;
    const char* g20Item;
    int flag;
    int result;
};

// A failed read answers -1 and an unknown controller -2. In both cases the flag becomes 0 and does
// not keep the 9 it was given.
TEST(InchMode, ReadsTheParameterOnTypeZeroAndTheInformationByteOnTypeOne) {
    pftest::OpenLink link;
    for (const InchCase& c : {InchCase{"R5QT,683", "1", "", 1, 0},
                              InchCase{"R5QT,683", "0", "\x01", 0, 0},
                              InchCase{"R5QT,683", "!fail", "\x01", 0, -1},
                              InchCase{"R31,64758", "1", "", 0, 0},
                              InchCase{"R31,64758", "0", "\x01", 1, 0},
                              InchCase{"R31,64758", "1", "!fail", 0, -1},
                              InchCase{"R31,1", "1", "\x01", 0, -2}}) {
        const std::string controller(c.controller);
        const std::size_t comma = controller.find(',');
        link.fake.set_text("comm:Controller", controller.substr(0, comma).c_str());
        link.fake.set_text("comm:TCP", ("10.0.0.1" + controller.substr(comma)).c_str());
        link.fake.set_text("nc:I_INCH", c.inchParameter);
        link.fake.set_text("I_G20", c.g20Item);
        int flag = 9;
        EXPECT_EQ(framework::GetInchMode(flag), c.result) << c.controller << " " << c.inchParameter;
        EXPECT_EQ(flag, c.flag) << c.controller << " " << c.inchParameter;
    }
}

TEST(TandemAxes, FindTheSlaveOfAMasterAndTheSelectedMaster) {
    pftest::OpenLink link;
    // Axis 0 (serial) drives axis 1 as its partner; axis 2 stands alone.
    link.fake.set_text("TANDEM_AXISNUM:0", "2");
    // The item names the partner counted from 1, so the "2" of axis 0 means axis 1, and "0" means
    // no partner.
    link.fake.set_text("TANDEM_AXISNUM:1", "0");
    link.fake.set_text("TANDEM_AXISNUM:2", "0");
    int tandem = 5;
    // The third argument chooses the question: 0 asks whether the axis is the driven partner, 1
    // whether it drives one. Axis 0 therefore gives 0 first and 1 below.
    EXPECT_EQ(framework::IsTandemAxis(3, 1, 0, tandem), 0);
    EXPECT_EQ(tandem, 1);
    EXPECT_EQ(framework::IsTandemAxis(3, 0, 0, tandem), 0);
    EXPECT_EQ(tandem, 0);
    EXPECT_EQ(framework::IsTandemAxis(3, 0, 1, tandem), 0);
    EXPECT_EQ(tandem, 1);

    framework::CAdjustInfoAry targets;
    targets.SetSize(3);
    // The axis count is a field of its own beside the array size, so the test sets both to 3.
    targets.m_nNcAxisCount = 3;
    int master = 7;
    EXPECT_EQ(framework::FindTandemMaster(targets, 1, master), 0);
    // Finding nothing is not an error: the result is 0 and the index becomes -1.
    EXPECT_EQ(master, -1);
    targets[1].m_nSelected = 1;
    // The answer is the selected axis of the pair, whichever one is asked about: with axis 1
    // selected, asking for axis 0 gives 1, and the swapped case below gives 0.
    EXPECT_EQ(framework::FindTandemMaster(targets, 0, master), 0);
    EXPECT_EQ(master, 1);
    targets[1].m_nSelected = 0;
    targets[0].m_nSelected = 1;
    EXPECT_EQ(framework::FindTandemMaster(targets, 1, master), 0);
    EXPECT_EQ(master, 0);
}

// "0" lets the axis pass. "1" and a failed read both answer -1 and differ only in the message box,
// so the caller need not show a message itself.
TEST(AmpConnection, RefusesAnAxisWithoutAmplifierAndALostLink) {
    pftest::OpenLink link;
    platform::uikit::Driver driver;
    link.fake.set_text("AMP_CONNECTION:0", "0");
    link.fake.set_text("AMP_CONNECTION:1", "1");
    link.fake.set_text("AMP_CONNECTION:2", "!fail");
    EXPECT_EQ(framework::CheckAmpConnection(0, "$1-X"), 0);
    EXPECT_EQ(framework::CheckAmpConnection(1, "$1-Y"), -1);
    EXPECT_EQ(framework::CheckAmpConnection(2, "$1-Z"), -1);
    // Three checks but two boxes, as the accepted axis shows none; box 0 therefore belongs to axis
    // 1.
    ASSERT_EQ(driver.box_texts().size(), 2u);
    EXPECT_EQ(driver.box_texts()[0], "ｱﾝﾌﾟ未接続軸は選択できません｡($1-Y軸)");
    // rfind() with position 0 tests only the beginning of the text, because the path after it is
    // not fixed.
    EXPECT_EQ(driver.box_texts()[1].rfind("E001 NCとの接続ができませんでした｡\n経路: ", 0), 0u) << driver.box_texts()[1];
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST(ReleaseTransfer, AsksAndReleasesUntilItSucceedsOrTheUserCancelsThenSetsTheFlag) {
    pftest::OpenLink link;
    EXPECT_TRUE(framework::IsNcIfReady());
    platform::uikit::Driver driver;
    link.fake.set("ReleaseTran", 5);
    int asked = 0;
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONWARNING);
        // The box comes before each attempt. The first OK meets a failing release, so the question
        // returns; the second OK finds the result changed to 0 and the loop ends.
        if (++asked == 2) link.fake.set("ReleaseTran", 0);  // the operator stopped the NC
        return IDOK;
    });
    framework::ConfirmReleaseTransfer();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(link.fake.calls(), "ReleaseTran;ReleaseTran;SetReleaseTranFlg;");
    EXPECT_EQ(driver.box_texts()[0], "ｻﾝﾌﾟﾘﾝｸﾞ終了処理に失敗しました。\n運転を停止し、OKﾎﾞﾀﾝを押してください。");

    link.fake.reset();
    driver.responder().answer_with([](const platform::message_box::Box&) { return IDCANCEL; });
    framework::ConfirmReleaseTransfer();
    // Cancel skips the release altogether, but the flag is still set.
    EXPECT_EQ(link.fake.calls(), "SetReleaseTranFlg;");
}

struct ProjectCase {
    const char* project;  // Project.dat
    const char* cmdtyp;
    const char* absinc;
    int matches;
    int result;
};

// The same project can match or not depending on the NC: MachineInfo 0 with Number 3 fits command
// type 6 only while ABSINC is 0. A missing G-code number or a failed read answers -1 and sets the
// match to 0.
TEST(ProjectMatchesNc, ComparesMachineAndGCodeSystemWithTheCommandType) {
    pftest::OpenLink link;
    link.fake.set_text("comm:Controller", "R5QT");
    link.fake.set_text("comm:TCP", "1.2.3.4,683");
    const std::string file = (platform::fs::user_data_dir() / "Project.dat").string();
    for (const ProjectCase& c : {
             ProjectCase{"[Machine]\r\nMachineInfo=1\r\n[GCode]\r\nNumber=0\r\n", "2", "0", 1, 0},
             ProjectCase{"[Machine]\r\nMachineInfo=1\r\n[GCode]\r\nNumber=0\r\n", "3", "0", 0, 0},
             ProjectCase{"[Machine]\r\nMachineInfo=0\r\n[GCode]\r\nNumber=3\r\n", "6", "0", 1, 0},
             ProjectCase{"[Machine]\r\nMachineInfo=0\r\n[GCode]\r\nNumber=3\r\n", "6", "1", 0, 0},
             ProjectCase{"[Machine]\r\nMachineInfo=0\r\n[GCode]\r\nNumber=2\r\n", "5", "1", 1, 0},
             ProjectCase{"[Machine]\r\nMachineInfo=0\r\n", "5", "1", 0, -1},
             ProjectCase{"[Machine]\r\nMachineInfo=1\r\n[GCode]\r\nNumber=0\r\n", "!fail", "0", 0, -1},
         }) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the check reads it. Binary mode keeps the \r\n as written.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.project;
        link.fake.set_text("nc:CMDTYP", c.cmdtyp);
        link.fake.set_text("nc:ABSINC", c.absinc);
        int matches = 9;
        EXPECT_EQ(framework::CheckProjectMatchesNc(file.c_str(), 0, 0, matches), c.result) << c.project << c.cmdtyp;
        EXPECT_EQ(matches, c.matches) << c.project << c.cmdtyp;
    }
}

TEST(ValueHelpers, TrimZerosAndSnapSpinsToTheStep) {
    // Zeros go only after a decimal point, and a bare point goes with them: "2.000000" becomes
    // "2", but "100" keeps its zeros.
    const struct {
        const char* in;
        const char* out;
    } trims[] = {{"1.500000", "1.5"}, {"2.000000", "2"}, {"100", "100"}, {"0.0", "0"}};
    for (const auto& t : trims) {
        CString text(t.in);
        framework::TrimTrailingZeros(text);
        EXPECT_EQ(text, t.out) << t.in;
    }
    EXPECT_EQ(framework::SnapSpinDelta(1, 10, 5, 0, 100), 5);
    EXPECT_EQ(framework::SnapSpinDelta(-1, 10, 5, 0, 100), -5);
    // The result is the distance to the next multiple of the step, not the new value: down from 12
    // in steps of 5 leads to 10, so -2.
    EXPECT_EQ(framework::SnapSpinDelta(-1, 12, 5, 0, 100), -2);
    EXPECT_EQ(framework::SnapSpinDelta(1, 200, 5, 0, 103), 2);  // clamped to 103 first
}

TEST(ValueHelpers, SearchAscendingTables) {
    const double values[] = {1, 2, 5, 10};
    int index = 9;
    EXPECT_EQ(framework::FindDoubleIndex(values, 4, 5), 2);
    EXPECT_EQ(framework::FindDoubleIndex(values, 4, 6), -1);
    EXPECT_DOUBLE_EQ(framework::FindLargestNotAbove(values, 4, 6, index), 5);
    EXPECT_EQ(index, 2);
    index = 9;
    // Below the first entry the first value is returned, but the index is left alone. A caller
    // must preset the index to notice this; FindNextAbove() behaves alike below.
    EXPECT_DOUBLE_EQ(framework::FindLargestNotAbove(values, 4, 0.5, index), 1);
    EXPECT_EQ(index, 9);
    // Strictly above: 2 is in the table itself, yet the answer is 5.
    EXPECT_DOUBLE_EQ(framework::FindNextAbove(values, 4, 2, index), 5);
    EXPECT_EQ(index, 2);
    index = 9;
    EXPECT_DOUBLE_EQ(framework::FindNextAbove(values, 4, 0.5, index), 1);
    EXPECT_EQ(index, 9);
}

// A minus sign counts only in front and only if allowed, a point only if decimals are allowed, and
// at least one digit is required, so ".5" passes and "." does not. The number of points is written
// only for an accepted text; otherwise the caller's -1 stays.
TEST(ValueHelpers, AcceptOnlyPlainNumberTexts) {
    const struct {
        const char* text;
        int negative, decimals, result, points;
    } cases[] = {{"-1.5", 1, 1, 1, 1}, {"12", 0, 0, 1, 0}, {"1-2", 1, 1, 0, -1}, {"1.2.3", 1, 1, 0, -1},
                 {"-1", 0, 1, 0, -1},  {"1.5", 1, 0, 0, -1}, {"", 1, 1, 0, -1},   {".", 1, 1, 0, -1},
                 {"-", 1, 1, 0, -1},   {"1e3", 1, 1, 0, -1}, {".5", 1, 1, 1, 1}};
    for (const auto& c : cases) {
        int points = -1;
        EXPECT_EQ(framework::IsValidNumberText(c.text, c.negative, points, c.decimals), c.result) << c.text;
        EXPECT_EQ(points, c.points) << c.text;
    }
}

}  // namespace
