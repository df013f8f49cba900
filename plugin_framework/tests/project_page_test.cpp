// The project page through the headless driver: the project list, the check
// of each axis's test programs and of the project against the NC.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "fake_link.h"

namespace {

namespace fs = std::filesystem;
using framework::IDC_PROJECT_COMBO;
using platform::uikit::Driver;

// Only a place to land: a page after the project page lets a test tell a completed step forward
// from one that was held back.
class NextPage : public framework::CWizardBasePage {
public:
    NextPage() : CWizardBasePage(502, 0, 0, 0) {}
};

// Plays both the wizard sheet and the hooks the project page calls, keeping what the page reports
// in plain members that the tests read afterwards.
class Sheet : public framework::CWizardBaseSheet, public framework::CProjectSheetHooks {
public:
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {
        m_Targets.SetSize(2);
        // The axis count is set beside the array size; both say 2, matching the two slots of
        // m_Exists.
        m_Targets.m_nNcAxisCount = 2;
        m_Targets[0].m_strName = "$1-X";
        m_Targets[1].m_strName = "$1-Y";
    }
    INT_PTR RunModal() override { return DoModal(); }
    framework::CAdjustInfoAry& GetTargetTable() override { return m_Targets; }
    void SetProgramExists(int axis, BYTE exists) override { m_Exists[axis] = exists; }
    BYTE GetProgramExists(int axis) const override { return m_Exists[axis]; }
    void SetMachineType(int type) override { m_nMachineType = type; }
    int EditEntry(framework::CAdjustInfoAry&, int, const double*, int, int) override { return 0; }
    framework::CAdjustInfoAry m_Targets;
    // 9 is a value no test expects, so a result of 0, 1 or -1 shows that the page really called
    // the hook.
    BYTE m_Exists[2] = {9, 9};
    int m_nMachineType = 9;
};

fs::path program_root() { return platform::fs::user_data_dir() / "Program"; }

// Binary mode keeps each "\r\n" as written; a file already there is replaced.
void write(const fs::path& path, const char* text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Member order matters: m_page takes a reference to m_sheet, so the sheet comes first, and the
// driver, declared last, is destroyed before the sheet and pages it works on.
class ProjectPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Projects left by an earlier test would shift the list indexes that Choose relies on.
        fs::remove_all(program_root());
        write(program_root() / "Line1" / "Project.dat", "[Machine]\r\nMachineInfo=0\r\n[GCode]\r\nNumber=3\r\n");
        fs::create_directories(program_root() / "Empty");
        link.fake.set_text("comm:Controller", "R5QT");
        link.fake.set_text("comm:TCP", "1.2.3.4,683");
        link.fake.set_text("nc:CMDTYP", "6");
        // With "0" here Line1 fits the NC; the mismatch test changes just this value.
        link.fake.set_text("nc:ABSINC", "0");
        m_sheet.AddPage(&m_page);
        m_sheet.AddPage(&m_next);
    }
    // All programs of the position-loop kinds for a lathe, for axis $1-X.
    void WritePrograms() {
        for (const char* file : {"G0Pos.eia", "G0a.eia", "G1Pos.eia", "G1aa.eia", "G1ab.eia"}) {
            write(program_root() / "Line1" / "$1-X" / "Position" / file, "(smptime=0)\r\nM30\r\n%");
        }
    }
    void Choose(const char* project) {
        ASSERT_TRUE(m_driver.open(m_sheet));
        // Holds only for the two folders SetUp makes: any name not starting with 'E' picks index
        // 1.
        const int index = project[0] == 'E' ? 0 : 1;  // "Empty", "Line1" in listing order
        ASSERT_TRUE(m_driver.select(IDC_PROJECT_COMBO, index));
        ASSERT_EQ(m_page.m_strProjectName, project);
    }

    pftest::OpenLink link;
    Sheet m_sheet;
    framework::CProjectPage m_page{m_sheet};
    NextPage m_next;
    Driver m_driver;
};

TEST_F(ProjectPage, GoesOnWhenAnAxisHasItsProgramsAndTheProjectFitsTheNc) {
    WritePrograms();
    Choose("Line1");
    EXPECT_TRUE(m_driver.enabled(ID_WIZNEXT));
    ASSERT_TRUE(m_driver.next());
    EXPECT_TRUE(m_driver.box_texts().empty());
    EXPECT_EQ(m_sheet.GetActivePage(), &m_next);
    EXPECT_EQ(m_sheet.m_nMachineType, 0);
    EXPECT_EQ(m_sheet.m_Exists[0], 1);
    // WritePrograms fills only $1-X, so one axis with its programs is enough to go on.
    EXPECT_EQ(m_sheet.m_Exists[1], 0);
}

TEST_F(ProjectPage, StaysWhenNoAxisHasItsPrograms) {
    Choose("Empty");
    // True although the page stays: the result says nothing of a page change, hence the check of
    // the active page.
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActivePage(), &m_page);
    EXPECT_EQ(m_driver.box_texts(),
              (std::vector<std::string>{"E008 位置ﾙｰﾌﾟｹﾞｲﾝ調整用の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"}));
    // Empty has no Project.dat, and the page reports -1 in place of a machine type.
    EXPECT_EQ(m_sheet.m_nMachineType, -1);
}

TEST_F(ProjectPage, StaysWhenTheProjectDoesNotFitTheNc) {
    WritePrograms();
    link.fake.set_text("nc:ABSINC", "1");
    Choose("Line1");
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActivePage(), &m_page);
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    // Compares only the start of the message, as rfind from position 0 can match nowhere else.
    EXPECT_EQ(m_driver.box_texts()[0].rfind("選択したﾌﾟﾛｼﾞｪｸﾄ内容とNCﾊﾟﾗﾒｰﾀの整合性がありません｡", 0), 0u);
    EXPECT_EQ(m_driver.boxes()[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(ProjectPage, DisablesNextWithoutAnyProject) {
    // Must come before the sheet is opened, since SetUp has already made two projects.
    fs::remove_all(program_root());
    ASSERT_TRUE(m_driver.open(m_sheet));
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
}

}  // namespace
