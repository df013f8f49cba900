// Test-program files: the catalogue, reading and saving programs, the
// sampling time of the first line, and the test run on the NC.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvtif/kvtif.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/test_run_watch.h"
#include "fake_link.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string data_path(const char* rest) {
    return (platform::fs::user_data_dir() / rest).string();
}

std::vector<std::string> files_of(int kind, int machine) {
    int count = -1;
    const framework::ProgramEntry* entries = framework::GetProgramCatalogue(kind, machine, count);
    std::vector<std::string> files;
    for (int i = 0; entries != nullptr && i < count; ++i) files.push_back(entries[i].file);
    return files;
}

TEST(ProgramCatalogue, ListsTheProgramsOfEachKindAndMachine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(files_of(0, 0), (V{"G0Pos.eia", "G0a.eia"}));
    EXPECT_EQ(files_of(2, 1), (V{"G0Pos.eia", "G0b.eia", "G0a.eia"}));
    EXPECT_EQ(files_of(3, 1), (V{"G1Pos.eia", "G1b.eia", "G1aa.eia", "G1ab.eia"}));
    EXPECT_EQ(files_of(4, 1), (V{"G1Pos.eia", "G1Pls.eia", "G1Min.eia"}));
    EXPECT_EQ(files_of(6, 0), (V{"G1Pos.eia", "G1a.eia", "G1b.eia"}));
    EXPECT_EQ(files_of(8, 0).size(), 4u);
    EXPECT_TRUE(files_of(7, 0).empty());
    EXPECT_TRUE(files_of(1, 2).empty());
    EXPECT_STREQ(framework::GetTuningKindName(1), "POSITION");
    EXPECT_STREQ(framework::GetTuningKindName(5), "VKX-FF");
    EXPECT_EQ(framework::GetTuningKindName(9), nullptr);
}

TEST(ProgramText, SavesCrLfLinesAndAFinalPercentAndReadsThemBack) {
    const std::string path = data_path("Program/P1/$1-X/POSITION/G1Pos.eia");
    EXPECT_EQ(framework::SaveProgramText("(smptime=0.5)\r\nG00 X0\r\nM30", path.c_str()), 1);
    EXPECT_EQ(read_bytes(path), "(smptime=0.5)\r\nG00 X0\r\nM30\r\n%");

    std::ofstream(data_path("Program/P1/$1-X/POSITION/G0Pos.eia"), std::ios::binary) << "%\nG00 X1\n\nM30\r\n%";
    CString text;
    // Folder and file names match without regard to letter case.
    EXPECT_EQ(framework::ReadProgramText(data_path("Program/p1/$1-x/Position/g0pos.EIA").c_str(), text), 1);
    EXPECT_EQ(text, "G00 X1\r\nM30\r\n");
    EXPECT_EQ(framework::ReadProgramText(data_path("Program/none.eia").c_str(), text), 0);
}

// Every prefix of a program as the generator wrote it (a save cut off, a
// partial copy) is refused with a message, the text left as it was; only the
// whole file is read, as its lines without the "%" say.
TEST(ProgramText, EveryPrefixOfAShippedProgramIsRefusedWithAMessageOrReadWhole) {
    const std::string whole = read_bytes(SHIPPED_PROGRAM);
    ASSERT_TRUE(whole.ends_with("\r\nM30\r\n%")) << "the generator's ending";
    std::string expected;
    std::istringstream lines(whole);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line != "%") expected += line + "\r\n";
    }
    const std::string path = data_path("Program/cut.eia");
    fs::create_directories(fs::path(path).parent_path());
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        platform::uikit::Driver driver;
        CString text = "kept";
        const int read = framework::ReadProgramText(path.c_str(), text);
        if (length == whole.size()) {
            EXPECT_EQ(read, 1);
            EXPECT_EQ(std::string(text.GetString()), "kept" + expected);
            EXPECT_TRUE(driver.boxes().empty());
            continue;
        }
        EXPECT_EQ(read, 0) << "prefix of " << length << " bytes: " << text.GetString();
        EXPECT_EQ(text, "kept") << length;
        ASSERT_EQ(driver.box_texts().size(), 1u) << length;
        EXPECT_EQ(driver.box_texts()[0].rfind("E003 ﾌｧｲﾙの読込みに失敗しました｡\nﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と", 0), 0u)
            << driver.box_texts()[0];
        EXPECT_TRUE(driver.box_texts()[0].ends_with(path)) << driver.box_texts()[0];
    }
}

// The endings the program editors let users write: each is saved and read
// back whole, and every shorter prefix of the file saved is still refused
// (a cut loses the final "%" line first). The endings no reader takes are
// refused on save with the reader's words saying what the ending lacks, and
// nothing is written.
TEST(ProgramText, EditedEndingsAreSavedAndReadBackAndEveryPrefixOfThemIsRefused) {
    const char* const taken[] = {
        "N20 M30",
        "N20M30",
        "M30;",
        "M30 (END)",
        "M30(END)",
        "m30",
        "n20 m30",
        "  M30  ",
        "M30\r\n(END OF PROGRAM)",
        "M30\r\n;",
        "M99",
        "M2\r\n\r\n",
        "N20 G00 M30",
        "G91G28Z0M30",
        "G00 X0 M30",
        "M30X0",
        "G00 X0 ;M30",
        "M30 ;(END)",
        "M30 (END;OK)",
        "M30;;  ;",
        "(GO) M30",
        "G28 M30\r\n(END)\r\n;",
        // The NC reads no further than the block that ends the program.
        "M30 ;end",
        "M30\r\n; end",
        "M30\r\n(END OF PROGRAM",
    };
    const std::string path = data_path("Program/edited/G1Pos.eia");
    for (const char* ending : taken) {
        const std::string text = std::string("(smptime=0.5)\r\nG01 X10. F1000\r\n") + ending;
        platform::uikit::Driver driver;
        ASSERT_EQ(framework::SaveProgramText(text.c_str(), path.c_str()), 1) << ending;
        CString read;
        EXPECT_EQ(framework::ReadProgramText(path.c_str(), read), 1) << ending;
        EXPECT_TRUE(std::string(read.GetString()).starts_with("(smptime=0.5)\r\nG01 X10. F1000\r\n")) << ending;
        EXPECT_FALSE(framework::IsCutProgramFile(path.c_str())) << ending;
        EXPECT_TRUE(driver.boxes().empty()) << ending << ": " << driver.box_texts()[0];
        const std::string whole = read_bytes(path);
        const std::string cut = data_path("Program/edited/cut.eia");
        for (std::size_t length = 0; length < whole.size(); ++length) {
            std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
            CString prefix;
            EXPECT_EQ(framework::ReadProgramText(cut.c_str(), prefix), 0) << ending << ", prefix of " << length;
        }
        ASSERT_EQ(driver.box_texts().size(), whole.size()) << ending;
        EXPECT_NE(driver.box_texts().back().find("最後に\"%\"の行がありません｡途中で切れたﾌｧｲﾙは使えません｡"),
                  std::string::npos)
            << "a file without its final \"%\" line may have been cut: " << driver.box_texts().back();
    }

    // Each refusal names its line: line N of the text is N + 1 of the file
    // another program wrote (it has an empty line more).
    const std::string lacks = "ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%\"の行で終わっていません｡";
    const auto noMCode = [&](int line) {
        return lacks + std::to_string(line) + "行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡";
    };
    // A block before the program's end that the NC would stop on.
    const auto unreadable = [&](int line, const std::string& why) {
        return "ﾌﾟﾛｸﾞﾗﾑにNCが読めないﾌﾞﾛｯｸがあります｡" + std::to_string(line) + "行目: " + why;
    };
    const std::string openComment = "ｺﾒﾝﾄの\"(\"が\")\"で閉じていません｡";
    const struct {
        const char* ending;
        std::string saveLacks;
        std::string readLacks;
    } refused[] = {
        {"G01 X0", noMCode(3), noMCode(4)},
        {"(M30)", noMCode(2), noMCode(3)},
        {"M", unreadable(3, "Mの後に数値がありません｡"), unreadable(4, "Mの後に数値がありません｡")},
        {"M30.", unreadable(3, "Mｺｰﾄﾞは符号と小数点のない整数で書いてください｡"),
         unreadable(4, "Mｺｰﾄﾞは符号と小数点のない整数で書いてください｡")},
        {"G00 X0 ;end", unreadable(3, "Eの後に数値がありません｡"), unreadable(4, "Eの後に数値がありません｡")},
        {"M30 (END", unreadable(3, openComment), unreadable(4, openComment)},
        {"M30 )", unreadable(3, "\")\"で始まるﾜｰﾄﾞはありません｡"), unreadable(4, "\")\"で始まるﾜｰﾄﾞはありません｡")},
    };
    for (const auto& r : refused) {
        const std::string text = std::string("(smptime=0.5)\r\nG01 X10. F1000\r\n") + r.ending;
        const std::string file = data_path("Program/edited/refused.eia");
        fs::remove(file);
        platform::uikit::Driver driver;
        EXPECT_EQ(framework::SaveProgramText(text.c_str(), file.c_str()), 0) << r.ending;
        EXPECT_FALSE(fs::exists(file)) << r.ending;
        EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{r.saveLacks + "\n" + file})) << r.ending;
        // The same file written by another program: refused on read with the same words.
        std::ofstream(file, std::ios::binary) << "(smptime=0.5)\r\n\r\nG01 X10. F1000\r\n" << r.ending << "\r\n%";
        CString read = "kept";
        EXPECT_EQ(framework::ReadProgramText(file.c_str(), read), 0) << r.ending;
        EXPECT_EQ(read, "kept");
        ASSERT_EQ(driver.box_texts().size(), 2u) << r.ending;
        EXPECT_EQ(driver.box_texts()[1], "E003 ﾌｧｲﾙの読込みに失敗しました｡\n" + r.readLacks + "\n" + file)
            << "not called cut";
        // An editor still shows it, to mend it.
        CString lines;
        EXPECT_EQ(framework::ReadProgramLines(file.c_str(), lines), framework::ProgramFileState::Refused);
        EXPECT_TRUE(std::string(lines.GetString()).starts_with("(smptime=0.5)\r\nG01 X10. F1000\r\n"));
        EXPECT_EQ(driver.box_texts().size(), 2u) << "no message for the editor's read";
    }
    CString none;
    EXPECT_EQ(framework::ReadProgramLines(data_path("Program/edited/none.eia").c_str(), none),
              framework::ProgramFileState::Missing);
}

// What older editors leave after the final "%" (blanks, blank lines, the DOS
// end-of-file byte) is no part of the program: the file is read as its lines
// before the "%", and saved again from them it is the program as written.
// Cut before its "%", it is refused as cut; anything else after the "%"
// leaves the file without its end.
TEST(ProgramText, WhatOlderEditorsLeaveAfterTheFinalPercentIsTakenAndNotRead) {
    const std::string body = "(smptime=0.5)\r\nG01 X10. F1000\r\nM30\r\n";
    const char* const tails[] = {"%  ", "% \t\r\n", "%\r\n   ", "%\r\n\r\n", "%\n\n\n", "%\x1A",
                                 "%\r\n\x1A", "%\r\n\r\n \x1A", "%\r\n\x1A\x1A"};
    const std::string path = data_path("Program/older/G1Pos.eia");
    fs::create_directories(fs::path(path).parent_path());
    for (const std::string tail : tails) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body << tail;
        platform::uikit::Driver driver;
        CString read;
        EXPECT_EQ(framework::ReadProgramText(path.c_str(), read), 1) << tail;
        EXPECT_EQ(std::string(read.GetString()), body) << tail;
        EXPECT_FALSE(framework::IsCutProgramFile(path.c_str())) << tail;
        CString lines;
        EXPECT_EQ(framework::ReadProgramLines(path.c_str(), lines), framework::ProgramFileState::Read) << tail;
        EXPECT_EQ(std::string(lines.GetString()), body) << tail;
        EXPECT_TRUE(framework::CheckProgramTextEnds(lines, path.c_str())) << tail;
        EXPECT_TRUE(driver.boxes().empty()) << tail << ": " << driver.box_texts()[0];
        const std::string whole = body + tail;
        const std::string cut = data_path("Program/older/cut.eia");
        for (std::size_t length = 0; length <= body.size(); ++length) {
            std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
            CString prefix;
            EXPECT_EQ(framework::ReadProgramText(cut.c_str(), prefix), 0) << tail << ", prefix of " << length;
        }
    }
    for (const char* tail : {"%\r\nG00 X0", "%\r\n(END)", "%END", "%\r\n%\r\nX"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body << tail;
        platform::uikit::Driver driver;
        CString read;
        EXPECT_EQ(framework::ReadProgramText(path.c_str(), read), 0) << tail;
        ASSERT_EQ(driver.box_texts().size(), 1u) << tail;
        EXPECT_NE(driver.box_texts()[0].find("最後に\"%\"の行がありません｡"), std::string::npos) << tail;
    }
}

// A "%" line after a block ends the NC's reading: the lines after it are no
// part of the program, so they are not read as its text either, and the text
// saved and read again is what the NC reads, taken again.
TEST(ProgramText, WhatFollowsATapeMarkThatEndsTheReadingIsNotReadAsTheProgram) {
    const std::string path = data_path("Program/tape/G1Pos.eia");
    fs::create_directories(fs::path(path).parent_path());
    const std::string read = "(smptime=0.5)\r\nG01 X10. F1000\r\nM99\r\n";
    for (const char* after : {"%\r\nG01 X0\r\n%", "%END\r\nL86\r\n%", " %\r\n(\r\n%"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << read << after;
        platform::uikit::Driver driver;
        CString text;
        ASSERT_EQ(framework::ReadProgramText(path.c_str(), text), 1) << after;
        EXPECT_EQ(std::string(text.GetString()), read) << after;
        ASSERT_EQ(framework::SaveProgramText(text, path.c_str()), 1) << after;
        CString again;
        EXPECT_EQ(framework::ReadProgramText(path.c_str(), again), 1) << after;
        EXPECT_EQ(std::string(again.GetString()), read) << after;
        EXPECT_TRUE(driver.boxes().empty()) << after << ": " << driver.box_texts()[0];
    }
}

TEST(ProgramText, ReportsAFailedSave) {
    platform::uikit::Driver driver;
    std::ofstream(data_path("blocker"), std::ios::binary) << "a file where a folder should be";
    EXPECT_EQ(framework::SaveProgramText("M30", data_path("blocker/x/p.eia").c_str()), 0);
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"E004 ﾌｧｲﾙの保存に失敗しました｡"}));
}

// Program paths are kept with either separator (the stored project's
// "Program\\<project>\\..." among them): a refusal names the file as it is on
// this system, with "/" and the letter case of the folders that are there.
TEST(ProgramText, ARefusalNamesTheFileAsItIsOnThisSystem) {
    const std::string folder = data_path("Program/P1/$1-X/LostMotion");
    fs::create_directories(folder);
    const std::string stored = data_path("Program\\p1\\$1-X\\LostMotion\\G1Min.eia");
    const std::string shown = folder + "/G1Min.eia";
    platform::uikit::Driver driver;
    EXPECT_EQ(framework::SaveProgramText("(smptime=0.5)\r\nG01 X-10. F1000", stored.c_str()), 0);
    std::ofstream(shown, std::ios::binary) << "(smptime=0.5)\r\nG01 X-10. F1000\r\n";
    CString read;
    EXPECT_EQ(framework::ReadProgramText(stored.c_str(), read), 0);
    ASSERT_EQ(driver.box_texts().size(), 2u);
    for (const std::string& box : driver.box_texts()) EXPECT_TRUE(box.ends_with("\n" + shown)) << box;
}

TEST(SmpTime, ReadsOnlyTheExactFirstLineForm) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {{"(smptime=0.5)\r\nG00", 0.5}, {"(SMPTIME=2)", 2},    {"(smptime=0)", 0},
                 {"(Smptime=0.5)", -1},            {"(smptime=1e3)", -1}, {"(smptime=2.5", -1},
                 {"(smptime= 2)", -1},             {"smptime=2)", -1}};
    const framework::CGetSmpTime reader;
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(reader.GetSmpTime(c.text), c.seconds) << c.text;
}

class TestRun : public ::testing::Test {
protected:
    pftest::OpenLink link;
    platform::uikit::Driver driver;
    framework::CTestRunWatch watch;
};

TEST_F(TestRun, TransfersTheProgramInMdiModeAndRemovesTheTestFile) {
    framework::TestRunProgramOnNc("G00 X1\r\nM30\r\n", 12, watch);
    const std::string test = data_path("Program/test.eia");
    EXPECT_EQ(link.fake.calls(),
              "CheckTuningExecReady(1,0);NonSamplingSetTarget(1,2);NcLoadProgram(" + test + ",1);");
    EXPECT_TRUE(driver.box_texts().empty());
    EXPECT_FALSE(fs::exists(test));
}

TEST_F(TestRun, TellsTheOperatorWhyTheTestDidNotRun) {
    link.fake.set("ready_state", 1);
    framework::TestRunProgramOnNc("M30", 12, watch);
    link.fake.set("ready_state", 259);
    link.fake.set("NcLoadProgram", -6);
    framework::TestRunProgramOnNc("M30", 12, watch);
    link.fake.set("NcLoadProgram", -3);
    framework::TestRunProgramOnNc("M30", 12, watch);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"MDIﾓｰﾄﾞに設定してください｡( 系統 2 )", "NCにﾌﾟﾛｸﾞﾗﾑ保持用の空き領域がありません｡",
                                        "ﾃｽﾄが中断されました｡", "ﾃｽﾄが中断されました｡"}));
    EXPECT_FALSE(fs::exists(data_path("Program/test.eia")));
}

// The watch of a test run, poll by poll: what the NC reports at each of its
// timer's polls, and whether the watch still follows after it. A run is over
// when it ends or stops once it has run; an end that stands from an earlier
// run does not end it; only a stop with an alarm text has a box.
TEST_F(TestRun, TheWatchFollowsTheRunUntilItEndsAndShowsTheAlarmThatStopsIt) {
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock use_clock{clock};
    struct Poll {
        int run;
        const char* alarm;
        bool following;
    };
    struct Case {
        const char* name;
        std::vector<Poll> polls;
        std::vector<std::string> boxes;
    };
    const char* const noFeed = "3行目: 送り速度の指令がありません";
    const std::vector<Case> cases = {
        {"runs to its end",
         {{kProgramRunIdle, "", true}, {kProgramRunRunning, "", true}, {kProgramRunEnded, "", false}},
         {}},
        {"an earlier end stands until this run",
         {{kProgramRunEnded, "", true}, {kProgramRunRunning, "", true}, {kProgramRunStopped, noFeed, false}},
         {std::string("ﾃｽﾄ運転がNCのｱﾗｰﾑで停止しました｡\n") + noFeed}},
        {"an alarm that stops it before its start",
         {{kProgramRunStopped, "ﾌﾟﾛｸﾞﾗﾑｴﾗｰ 2行目: X", false}},
         {"ﾃｽﾄ運転がNCのｱﾗｰﾑで停止しました｡\nﾌﾟﾛｸﾞﾗﾑｴﾗｰ 2行目: X"}},
        {"an emergency stop or a reset", {{kProgramRunRunning, "", true}, {kProgramRunStopped, "", false}}, {}},
        {"a reset missed between polls", {{kProgramRunRunning, "", true}, {kProgramRunIdle, "", false}}, {}},
    };
    for (const Case& c : cases) {
        platform::uikit::Driver boxes;
        watch.Follow(0);
        for (const Poll& p : c.polls) {
            link.fake.set("run_state", p.run);
            link.fake.set_text("run:alarm", platform::codec::to_cp932(p.alarm).c_str());
            clock.advance(std::chrono::milliseconds(500));
            boxes.pump();
            EXPECT_EQ(watch.IsFollowing(), p.following) << c.name << ", run " << p.run;
        }
        EXPECT_EQ(boxes.box_texts(), c.boxes) << c.name;
        watch.Stop();
    }
}

TEST_F(TestRun, TheWatchGivesUpARunNotStartedWithinTheCycleStartWaitOrAnNcThatDoesNotAnswer) {
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock use_clock{clock};
    link.fake.set("run_state", kProgramRunIdle);
    watch.Follow(0);
    clock.advance(std::chrono::minutes(4));
    driver.pump();
    EXPECT_TRUE(watch.IsFollowing()) << "the operator may still press cycle start";
    clock.advance(std::chrono::minutes(1) + std::chrono::milliseconds(500));
    driver.pump();
    EXPECT_FALSE(watch.IsFollowing());

    link.fake.set("GetNcProgramRunState", -1);
    watch.Follow(0);
    clock.advance(std::chrono::milliseconds(500));
    driver.pump();
    EXPECT_FALSE(watch.IsFollowing());
    EXPECT_TRUE(driver.box_texts().empty());
}

}  // namespace
