// The program page and the program editor through the headless driver.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "kvtif/kvtif.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "fake_link.h"

namespace {

namespace fs = std::filesystem;
using framework::IDD_EDIT_PROGRAM;
using platform::uikit::Driver;

class FirstPage : public framework::CWizardBasePage {
public:
    FirstPage() : CWizardBasePage(501, 0, 0, 0) { m_strProjectName = "Line1"; }
};

class LastPage : public framework::CWizardBasePage {
public:
    LastPage() : CWizardBasePage(503, 0, 0, 0) {}
};

// A machining centre's target $1-X tuning after-interpolation G0 and G1 with dwell.
class Sheet : public framework::CWizardBaseSheet, public framework::CProgramSheetHooks {
public:
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {
        m_Targets.SetSize(1);
        m_Targets[0].m_strName = "$1-X";
        const int feeds[4] = {1, 1, 0, 0};
        for (int i = 0; i < 4; ++i) m_Targets[0].m_anFeedMode[i] = feeds[i];
    }
    INT_PTR RunModal() override { return DoModal(); }
    framework::CAdjustInfoAry& GetTargetTable() override { return m_Targets; }
    int GetMachineType() const override { return 1; }
    int IsDwellSelected(const framework::CAdjustInfo&) const override { return 1; }
    void SetProgramSamplingTime(int program, double seconds) override { times[program] = seconds; }
    framework::CAdjustInfoAry m_Targets;
    std::map<int, double> times;
};

fs::path folder() { return platform::fs::user_data_dir() / "Program" / "Line1" / "$1-X" / "POSITION"; }

void write(const char* file, const std::string& text) {
    fs::create_directories(folder());
    std::ofstream(folder() / file, std::ios::binary) << text;
}

class ProgramPage : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(platform::fs::user_data_dir() / "Program");
        write("G0Pos.eia", "(smptime=0)\r\nG28\r\nM30\r\n%");
        write("G1Pos.eia", "(smptime=0)\r\nG28\r\nM30\r\n%");
        write("G0a.eia", "(smptime=1.5)\r\nG00 X10\r\nM30\r\n%");
        write("G1aa.eia", "(smptime=2.25)\r\nG01 X10\r\nG04\r\nM30\r\n%");
        write("G1ab.eia", "(smptime=2)\r\nG01 X10\r\nM30\r\n%");
        m_page.m_nTargetIndex = 0;
        m_sheet.AddPage(&m_first);
        m_sheet.AddPage(&m_page);
        m_sheet.AddPage(&m_last);
    }
    bool Show() {
        if (!m_driver.open(m_sheet)) return false;
        return m_driver.next();
    }
    FirstPage m_first;
    Sheet m_sheet;
    framework::CDispProgramPage m_page{m_sheet};
    LastPage m_last;
    Driver m_driver;
};

TEST_F(ProgramPage, ShowsTheProgramsAndHandsTheirSamplingTimesToTheSheet) {
    ASSERT_TRUE(Show());
    ASSERT_EQ(m_sheet.GetActivePage(), &m_page);
    EXPECT_EQ(m_driver.utf8(1031), "調整用ﾌﾟﾛｸﾞﾗﾑ($1-X軸)");
    EXPECT_EQ(m_driver.text(1066), "(smptime=1.5)\r\nG00 X10\r\nM30\r\n");
    EXPECT_EQ(m_driver.text(1069), "");  // G0b: a machining centre's, not written here
    EXPECT_TRUE(m_driver.enabled(1077));   // G0a in use
    EXPECT_FALSE(m_driver.enabled(1075));  // G1ab: the target dwells
    EXPECT_EQ(m_page.Controls().GetTextColour(1068), 0xA5A5A5u);
    EXPECT_EQ(m_page.Controls().GetTextColour(1067), 0u);
    EXPECT_EQ(m_sheet.times, (std::map<int, double>{{0, 0}, {1, 0}, {2, 1.5}, {3, 2.25}, {4, 2}, {5, 0}, {6, 0}}));
    // Each program box has its caption.
    const std::map<UINT, std::string> captions = {{1071, "早送り"},          {1072, "切削送り"},
                                                  {1077, "早送り"},          {1076, "切削送り　ﾄﾞｳｪﾙ有"},
                                                  {1075, "切削送り　ﾄﾞｳｪﾙ無"}, {1073, "早送り"},
                                                  {1074, "切削送り"}};
    for (const auto& [label, caption] : captions) EXPECT_EQ(m_driver.utf8(label), caption) << label;
}

// G0a without its "(smptime=" line: its edit stays empty, and the length the
// sheet held (the last target's) is not left for it.
TEST_F(ProgramPage, AProgramWithoutItsSamplingLineIsNotShownAndGivesNoLength) {
    write("G0a.eia", "G00 X10\r\nM30\r\n%");
    m_sheet.times[2] = 7.5;
    ASSERT_TRUE(Show());
    ASSERT_EQ(m_sheet.GetActivePage(), &m_page);
    EXPECT_EQ(m_driver.text(1066), "");
    EXPECT_EQ(m_sheet.times[2], 0.0);
    EXPECT_EQ(m_driver.text(1067), "(smptime=2.25)\r\nG01 X10\r\nG04\r\nM30\r\n");
    EXPECT_EQ(m_sheet.times[3], 2.25);
}

TEST_F(ProgramPage, IsNotShownWhenAProgramOfEveryMachineIsMissing) {
    fs::remove(folder() / "G1aa.eia");
    ASSERT_TRUE(Show());
    EXPECT_EQ(m_sheet.GetActivePage(), &m_last);
}

TEST_F(ProgramPage, TheEditorMarksChangedProgramsAndSavesThemOnRequest) {
    ASSERT_TRUE(Show());
    m_driver.on_modal(IDD_EDIT_PROGRAM, [](Driver& d) {
        EXPECT_EQ(d.top()->GetWindowText(), CString(u8"ﾌﾟﾛｸﾞﾗﾑ編集/ﾃｽﾄ"));
        EXPECT_EQ(d.text(1041), "(smptime=1.5)\r\nG00 X10\r\nM30\r\n");
        EXPECT_EQ(d.text(1043), "");  // G0b is not in use
        ASSERT_TRUE(d.set_text(1041, "(smptime=1.5)\r\nG00 X20\r\nM30\r\n"));
        EXPECT_EQ(d.controls(1041).GetBackColour(1041), 0x85EFFFu);
        ASSERT_TRUE(d.set_text(1036, "changed"));
        ASSERT_TRUE(d.set_text(1036, "(smptime=0)\r\nG28\r\nM30\r\n"));  // back as loaded
        EXPECT_EQ(d.controls(1036).GetBackColour(1036), 0xFFFFFFu);
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(m_driver.click(framework::IDC_DISP_EDIT_BUTTON));
    EXPECT_EQ(m_driver.box_texts(), (std::vector<std::string>{"ﾌﾟﾛｸﾞﾗﾑが変更されています。保存しますか?"}));
    std::ifstream in(folder() / "G0a.eia", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "(smptime=1.5)\r\nG00 X20\r\nM30\r\n%");
    // Read again after the save.
    EXPECT_EQ(m_driver.text(1066), "(smptime=1.5)\r\nG00 X20\r\nM30\r\n");
}

// The target dwells: G1ab is not in use, nor are G0b and G1b, which this
// project lacks. Their labels are grey, the others' black, and each of them
// is shown as on disk, edited and saved like the programs in use.
TEST_F(ProgramPage, TheEditorGreysTheProgramsNotInUseAndSavesThemToo) {
    ASSERT_TRUE(Show());
    m_driver.on_modal(IDD_EDIT_PROGRAM, [](Driver& d) {
        const std::map<UINT, COLORREF> labels = {{1071, 0u},        {1072, 0u},        {1077, 0u},
                                                 {1076, 0u},        {1075, 0xA5A5A5u}, {1073, 0xA5A5A5u},
                                                 {1074, 0xA5A5A5u}};
        for (const auto& [label, colour] : labels)
            EXPECT_EQ(d.controls(label).GetTextColour(label), colour) << label;
        EXPECT_EQ(d.text(1039), "(smptime=2)\r\nG01 X10\r\nM30\r\n");
        ASSERT_TRUE(d.set_text(1039, "(smptime=3)\r\nG01 X30\r\nM30\r\n"));
        EXPECT_EQ(d.controls(1039).GetBackColour(1039), 0x85EFFFu);
        ASSERT_TRUE(d.set_text(1043, "(smptime=1)\r\nG00 X5\r\nM30"));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(m_driver.click(framework::IDC_DISP_EDIT_BUTTON));
    const auto read = [](const char* file) {
        std::ifstream in(folder() / file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read("G1ab.eia"), "(smptime=3)\r\nG01 X30\r\nM30\r\n%");
    EXPECT_EQ(read("G0b.eia"), "(smptime=1)\r\nG00 X5\r\nM30\r\n%");
    // The editor closed on the save and the page read the programs again.
    EXPECT_EQ(m_driver.text(1068), "(smptime=3)\r\nG01 X30\r\nM30\r\n");
}

std::string read_program(const char* file) {
    std::ifstream in(folder() / file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One start of the wizard on the programs as they are on disk, up to the
// program page of a set (the position-loop one by default).
struct Start {
    explicit Start(const framework::CProgramSet& set = framework::PositionProgramSet()) : page(sheet, set) {
        page.m_nTargetIndex = 0;
        sheet.AddPage(&first);
        sheet.AddPage(&page);
        sheet.AddPage(&last);
        EXPECT_TRUE(driver.open(sheet));
        EXPECT_TRUE(driver.next());
    }
    FirstPage first;
    Sheet sheet;
    framework::CDispProgramPage page;
    LastPage last;
    Driver driver;
};

// The program's last block, on line 2, holds no M code.
const char* const kLacksMCode =
    "ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%\"の行で終わっていません｡2行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡";

// A program ended as users end one by hand, saved in the editor, is the
// program the page shows on the next start, and the tuning goes on.
TEST_F(ProgramPage, AProgramEndedByHandIsShownOnTheNextStart) {
    ASSERT_TRUE(Show());
    const std::string edited = "(smptime=1.5)\r\nG00 X20\r\nN20 M30 (END)\r\n";
    m_driver.on_modal(IDD_EDIT_PROGRAM, [&](Driver& d) {
        ASSERT_TRUE(d.set_text(1041, edited.c_str()));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(m_driver.click(framework::IDC_DISP_EDIT_BUTTON));
    EXPECT_EQ(read_program("G0a.eia"), edited + "%");
    EXPECT_EQ(m_driver.box_texts().size(), 1u) << "the question alone";

    Start next;
    ASSERT_EQ(next.sheet.GetActivePage(), &next.page) << "not passed over";
    EXPECT_TRUE(next.driver.box_texts().empty()) << next.driver.box_texts()[0];
    EXPECT_EQ(next.driver.text(1066), edited.c_str());
    EXPECT_EQ(next.sheet.times[2], 1.5);
    ASSERT_TRUE(next.driver.next());
    EXPECT_EQ(next.sheet.GetActivePage(), &next.last);
}

// A program that no reader takes (its last line of code no M code) keeps the
// page with the reader's words, Next stays there, and the editor shows the
// file as it is so that it can be mended; mended, it is the page's.
TEST_F(ProgramPage, ARefusedProgramKeepsThePageWhereItsEditorMendsIt) {
    write("G0a.eia", "(smptime=1.5)\r\nG00 X10\r\n%");
    const std::string refused = std::string("E003 ﾌｧｲﾙの読込みに失敗しました｡\n") + kLacksMCode + "\n";
    ASSERT_TRUE(Show());
    ASSERT_EQ(m_sheet.GetActivePage(), &m_page) << "not passed over";
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    EXPECT_TRUE(m_driver.box_texts()[0].starts_with(refused)) << m_driver.box_texts()[0];
    EXPECT_EQ(m_driver.text(1066), "");
    EXPECT_EQ(m_sheet.times[2], 0.0);
    EXPECT_EQ(m_driver.text(1067), "(smptime=2.25)\r\nG01 X10\r\nG04\r\nM30\r\n") << "the others are read";
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActivePage(), &m_page) << "no tuning on a refused program";
    ASSERT_EQ(m_driver.box_texts().size(), 2u);
    EXPECT_TRUE(m_driver.box_texts()[1].starts_with(refused)) << m_driver.box_texts()[1];

    m_driver.on_modal(IDD_EDIT_PROGRAM, [](Driver& d) {
        EXPECT_EQ(d.text(1041), "(smptime=1.5)\r\nG00 X10\r\n");
        // Saved as it stands, the program would be refused again: it is not saved.
        ASSERT_TRUE(d.set_text(1041, "(smptime=1.5)\r\nG00 X20\r\n"));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.ended());
        ASSERT_TRUE(d.set_text(1041, "(smptime=1.5)\r\nG00 X20\r\nM30;\r\n"));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(m_driver.click(framework::IDC_DISP_EDIT_BUTTON));
    ASSERT_EQ(m_driver.box_texts().size(), 5u);
    EXPECT_EQ(m_driver.box_texts()[3], std::string(kLacksMCode) + "\n" + (folder() / "G0a.eia").string());
    EXPECT_EQ(read_program("G0a.eia"), "(smptime=1.5)\r\nG00 X20\r\nM30;\r\n%");
    EXPECT_EQ(m_driver.text(1066), "(smptime=1.5)\r\nG00 X20\r\nM30;\r\n");
    EXPECT_EQ(m_sheet.times[2], 1.5);
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActivePage(), &m_last);
}

TEST_F(ProgramPage, TheEditorRefusesToTestAnEmptyProgram) {
    ASSERT_TRUE(Show());
    m_driver.on_modal(IDD_EDIT_PROGRAM, [](Driver& d) {
        d.answer(IDYES);
        ASSERT_TRUE(d.click(1014));  // G0b: empty
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(m_driver.click(framework::IDC_DISP_EDIT_BUTTON));
    ASSERT_EQ(m_driver.box_texts().size(), 2u);
    EXPECT_EQ(m_driver.box_texts()[1], "E013 調整用ﾌﾟﾛｸﾞﾗﾑが作成されていません｡");
}

// The editor saves in order and stops at the first program it refuses; the
// programs saved before it are on disk. However the editor is then left
// (No to the question, or the window closed), the page shows what is on disk
// and hands the saved program's length to the tuning; the refused program
// keeps the one on disk.
TEST_F(ProgramPage, AfterAPartialSaveThePageReadsTheProgramsOnDisk) {
    const struct {
        const char* leaving;
        std::function<bool(Driver&)> leave;
    } leavings[] = {
        {"No to the question",
         [](Driver& d) {
             d.answer(IDNO);
             return d.click(IDOK);
         }},
        {"the window closed", [](Driver& d) { return d.close(); }},
    };
    for (const auto& l : leavings) {
        SCOPED_TRACE(l.leaving);
        Start start;
        ASSERT_EQ(start.sheet.GetActivePage(), &start.page);
        start.driver.on_modal(IDD_EDIT_PROGRAM, [&](Driver& d) {
            ASSERT_TRUE(d.set_text(1041, "(smptime=3.5)\r\nG00 X30\r\nM30\r\n"));       // G0a
            ASSERT_TRUE(d.set_text(1034, "(smptime=4)\r\nG01 X40\r\nG04\r\nG00 X0\r\n"));  // G1aa: no M code
            d.answer(IDYES);
            ASSERT_TRUE(d.click(IDOK));
            CDialogLogic* const editor = d.top();
            ASSERT_FALSE(editor->IsEnded()) << "stopped at G1aa";
            ASSERT_TRUE(l.leave(d));
            EXPECT_TRUE(editor->IsEnded());
        });
        ASSERT_TRUE(start.driver.click(framework::IDC_DISP_EDIT_BUTTON));
        EXPECT_EQ(read_program("G0a.eia"), "(smptime=3.5)\r\nG00 X30\r\nM30\r\n%");
        EXPECT_EQ(read_program("G1aa.eia"), "(smptime=2.25)\r\nG01 X10\r\nG04\r\nM30\r\n%");
        EXPECT_EQ(start.driver.text(1066), "(smptime=3.5)\r\nG00 X30\r\nM30\r\n");
        EXPECT_EQ(start.sheet.times[2], 3.5);
        EXPECT_EQ(start.driver.text(1067), "(smptime=2.25)\r\nG01 X10\r\nG04\r\nM30\r\n");
        EXPECT_EQ(start.sheet.times[3], 2.25);
        write("G0a.eia", "(smptime=1.5)\r\nG00 X10\r\nM30\r\n%");  // as it was, for the next leaving
    }
}

// A test run sent from the editor is followed by the page after the editor
// has closed, and no longer once the page is left: the tuning's own run comes
// after it.
TEST_F(ProgramPage, ATestRunFromTheEditorIsFollowedUntilThePageIsLeft) {
    pftest::OpenLink link;
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock use_clock{clock};
    link.fake.set("run_state", kProgramRunRunning);
    const auto polled = [&] {
        link.fake.reset_calls();
        clock.advance(std::chrono::milliseconds(500));
        m_driver.pump();
        return link.fake.calls().find("GetNcProgramRunState(") != std::string::npos;
    };
    ASSERT_TRUE(Show());
    m_driver.on_modal(IDD_EDIT_PROGRAM, [](Driver& d) {
        d.answer(IDYES);
        ASSERT_TRUE(d.click(1011));  // G0a
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(m_driver.click(framework::IDC_DISP_EDIT_BUTTON));
    ASSERT_EQ(m_driver.box_texts().size(), 1u) << m_driver.box_texts().back();  // the question alone
    EXPECT_TRUE(polled()) << "the editor has closed";
    ASSERT_TRUE(m_driver.next());
    EXPECT_FALSE(polled()) << "the page was left";
}

}  // namespace

namespace {

// A plug-in's own program list: two programs in its kind folder (on disk in
// another case), the second one used only with dwell, and Next alone on
// activation.
const framework::CProgramSet& two_programs() {
    static const framework::CProgramSet set = [] {
        framework::CProgramSet made;
        made.kindFolder = "TimeConstant";
        made.slots = {{"G1Pos.eia", 1071, 1064, 1038, 1009, true}, {"G1aa.eia", 1072, 1065, 1036, 1010, false}};
        made.readOrder = {1, 0};
        made.inUse = [](const framework::CAdjustInfo&, int dwell) { return std::vector<bool>{true, dwell != 0}; };
        made.wizardButtons = PSWIZB_NEXT;
        return made;
    }();
    return set;
}

TEST(ProgramPageSets, ShowsThePluginsProgramsFromItsKindFolderWithItsButtons) {
    const fs::path kind = platform::fs::user_data_dir() / "Program" / "Line1" / "$1-X" / "timeconstant";
    fs::remove_all(platform::fs::user_data_dir() / "Program");
    fs::create_directories(kind);
    std::ofstream(kind / "G1Pos.eia", std::ios::binary) << "(smptime=0.5)\r\nG28\r\nM30\r\n%";
    EXPECT_EQ(framework::FindKindFolder(CString((kind.parent_path().string() + "/").c_str()), "TIMECONSTANT"),
              CString((kind.string() + "/").c_str()));

    FirstPage first;
    Sheet sheet;
    framework::CDispProgramPage page(sheet, two_programs());
    LastPage last;
    page.m_nTargetIndex = 0;
    sheet.AddPage(&first);
    sheet.AddPage(&page);
    sheet.AddPage(&last);
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.next());
    // G1aa is missing but not required: the page shows.
    ASSERT_EQ(sheet.GetActivePage(), &page);
    EXPECT_EQ(driver.text(1064), "(smptime=0.5)\r\nG28\r\nM30\r\n");
    EXPECT_EQ(driver.text(1065), "");
    EXPECT_TRUE(driver.enabled(1072));  // the target dwells
    EXPECT_EQ(sheet.times, (std::map<int, double>{{0, 0.5}, {1, 0}}));
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(driver.enabled(ID_WIZBACK));
    EXPECT_EQ(page.GetPrograms().paths.size(), 2u);

    fs::remove(kind / "G1Pos.eia");  // a required program missing: the page is passed over
    ASSERT_TRUE(sheet.SetActivePage(0));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActivePage(), &last);
}

}  // namespace

namespace {

// An editor that saves every program: its second program, which the target
// does not run (read-only there), is refused as it ends on disk.
const framework::CProgramSet& every_program() {
    static const framework::CProgramSet set = [] {
        framework::CProgramSet made;
        made.kindFolder = "TimeConstant";
        made.slots = {{"G1Pos.eia", 1071, 1064, 1038, 1009, true},
                      {"G1aa.eia", 1072, 1065, 1036, 1010, true},
                      {"G1ab.eia", 1073, 1066, 1034, 1011, true}};
        made.readOrder = {0, 1, 2};
        made.inUse = [](const framework::CAdjustInfo&, int) { return std::vector<bool>{true, false, true}; };
        made.unusedReadOnly = true;
        made.saveEveryProgram = true;
        return made;
    }();
    return set;
}

// Yes saves every program again, the unchanged ones too, but leaves a
// refused one that the user cannot edit there as it is, rather than stopping
// before the programs after it.
TEST(ProgramPageSets, SavingEveryProgramLeavesAnUnchangedRefusedOneAsItIs) {
    const fs::path kind = platform::fs::user_data_dir() / "Program" / "Line1" / "$1-X" / "TimeConstant";
    fs::remove_all(platform::fs::user_data_dir() / "Program");
    fs::create_directories(kind);
    const auto bytes = [&](const char* file) {
        std::ifstream in(kind / file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::ofstream(kind / "G1Pos.eia", std::ios::binary) << "(smptime=0)\nG28\nM30\n%";
    std::ofstream(kind / "G1aa.eia", std::ios::binary) << "(smptime=1)\r\nG01 X10\r\n%";
    std::ofstream(kind / "G1ab.eia", std::ios::binary) << "(smptime=2)\r\nG01 X10\r\nM30\r\n%";
    Start start(every_program());
    Driver& driver = start.driver;
    ASSERT_EQ(start.sheet.GetActivePage(), &start.page);
    driver.on_modal(IDD_EDIT_PROGRAM, [](Driver& d) {
        EXPECT_FALSE(d.set_text(1036, "(smptime=1)\r\nG01 X10\r\nM30\r\n")) << "not run by the target";
        ASSERT_TRUE(d.set_text(1034, "(smptime=2)\r\nG01 X20\r\nN20 M30\r\n"));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(framework::IDC_DISP_EDIT_BUTTON));
    EXPECT_EQ(bytes("G1Pos.eia"), "(smptime=0)\r\nG28\r\nM30\r\n%") << "saved again";
    EXPECT_EQ(bytes("G1aa.eia"), "(smptime=1)\r\nG01 X10\r\n%") << "left as it is";
    EXPECT_EQ(bytes("G1ab.eia"), "(smptime=2)\r\nG01 X20\r\nN20 M30\r\n%");
    EXPECT_EQ(driver.text(1066), "(smptime=2)\r\nG01 X20\r\nN20 M30\r\n") << "the editor closed and the page read it";
}

}  // namespace
