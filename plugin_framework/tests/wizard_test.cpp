// The wizard bases through the headless driver: the sheet's buttons and
// texts, the page flow through the sheet's hooks, and the project list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace {

using framework::CWizardBasePage;
using framework::CWizardBaseSheet;
using platform::uikit::Driver;
using platform::uikit::Kind;

// Drives a three-page wizard without a screen and compares its buttons, texts and active page with
// what the sheet's hooks should give, then checks the project list a page builds from folders on
// disk. Pages are added to the sheet before the driver opens it, and their order gives the indexes
// 0 to 2. Button states are posted to the sheet, so the tests pump the driver between setting a
// state and reading it. The project tests need no sheet: they create a page alone and lay out the
// folders themselves.
constexpr UINT kProjectCombo = 1001;

class Sheet : public CWizardBaseSheet {
public:
    // Text 1 becomes the caption that the first test reads back as "Sheet caption"; there is no
    // parent and no header image, and the sheet starts on page 0.
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {}
    INT_PTR RunModal() override { return DoModal(); }
};

class Page : public CWizardBasePage {
public:
    // FillProjectList works on the control whose id is in m_nProjectCombo, which is 0 by default,
    // so the combo must be both added and named here.
    explicit Page(UINT id) : CWizardBasePage(id, 0, 5500, 0) {
        AddControls({{kProjectCombo, Kind::Combo, "", 0, 0}});
        m_nProjectCombo = kProjectCombo;
    }
};

class Wizard : public ::testing::Test {
protected:
    Wizard() {
        for (auto* page : {&m_first, &m_middle, &m_last}) m_sheet.AddPage(page);
    }
    // Members are destroyed in reverse order, so the driver goes first, then the sheet, and last
    // the pages that the sheet was given by pointer.
    Page m_first{501}, m_middle{502}, m_last{503};
    Sheet m_sheet;
    Driver m_driver;
};

TEST_F(Wizard, DefaultHooksMovePageByPageAndFinishDoesNotClose) {
    ASSERT_TRUE(m_driver.open(m_sheet));
    EXPECT_EQ(m_sheet.GetWindowText(), "Sheet caption");
    EXPECT_TRUE(m_sheet.HasMinimizeBox());
    EXPECT_EQ(m_driver.text(ID_WIZNEXT), "next");
    EXPECT_EQ(m_driver.text(ID_WIZBACK), "back");
    EXPECT_EQ(m_driver.text(IDCANCEL), "cancel");
    // On index 0 UpdateWizardButtons asks for PSWIZB_NEXT alone, which leaves Back grey.
    EXPECT_FALSE(m_driver.enabled(ID_WIZBACK));
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(m_driver.enabled(ID_WIZBACK));
    ASSERT_TRUE(m_driver.back());
    EXPECT_EQ(m_sheet.GetActiveIndex(), 0);
    // The page flow by itself asks only for Back and Next, so Finish has to be enabled by hand
    // before the driver can press it.
    m_sheet.SetWizardButtons(PSWIZB_FINISH);
    m_driver.pump();
    ASSERT_TRUE(m_driver.finish()) << m_driver.failure();
    // The default OnFinishPage returns 0, which keeps the sheet open.
    EXPECT_FALSE(m_driver.ended());
}

TEST_F(Wizard, TheLastPageShowsOnlyTheCloseButtonAndKeepsIt) {
    ASSERT_TRUE(m_driver.open(m_sheet));
    ASSERT_TRUE(m_driver.next());
    ASSERT_TRUE(m_driver.next());
    ASSERT_EQ(m_sheet.GetActiveIndex(), 2);
    // With three pages, index 2 meets the test index >= 3 - 1, so UpdateWizardButtons hides all
    // three and turns Cancel into the close button.
    for (UINT id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH}) EXPECT_FALSE(m_driver.visible(id)) << id;
    EXPECT_TRUE(m_driver.visible(IDCANCEL));
    EXPECT_EQ(m_driver.text(IDCANCEL), "close");
    // On the last page SetNextEnabled returns without posting a state, so the pump finds nothing
    // that could bring Next back.
    m_sheet.SetNextEnabled(1);
    m_driver.pump();
    EXPECT_FALSE(m_driver.visible(ID_WIZNEXT));
    ASSERT_TRUE(m_driver.cancel());
    EXPECT_TRUE(m_driver.ended());
}

TEST_F(Wizard, SetNextEnabledKeepsBackOnInnerPagesOnly) {
    ASSERT_TRUE(m_driver.open(m_sheet));
    // On the first page a 0 gives empty flags, so Back and Next are both grey.
    m_sheet.SetNextEnabled(0);
    m_driver.pump();
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(m_driver.enabled(ID_WIZBACK));
    m_sheet.SetNextEnabled(1);
    m_driver.pump();
    ASSERT_TRUE(m_driver.next());
    // On index 1 the same call gives PSWIZB_BACK, so the user can still go back while Next is
    // barred.
    m_sheet.SetNextEnabled(0);
    m_driver.pump();
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    EXPECT_TRUE(m_driver.enabled(ID_WIZBACK));
}

// A hold (a page waiting inside its button's handling) greys Back and Next,
// leaves Cancel, and keeps a button state posted meanwhile from taking effect
// before the hold ends; the release gives back the states from before the
// hold, or the one posted meanwhile, and only the last of two holds releases.
TEST_F(Wizard, HeldButtonsComeBackAsTheyWereOrAsPostedMeanwhile) {
    ASSERT_TRUE(m_driver.open(m_sheet));
    ASSERT_TRUE(m_driver.next());
    ASSERT_TRUE(m_driver.enabled(ID_WIZBACK) && m_driver.enabled(ID_WIZNEXT));
    m_sheet.HoldWizardButtons();
    // The second hold only raises the count. If it saved the states again, it would save the
    // already greyed ones and the release would leave the buttons grey.
    m_sheet.HoldWizardButtons();
    m_sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_driver.pump();
    EXPECT_FALSE(m_driver.next());
    EXPECT_FALSE(m_driver.back());
    EXPECT_TRUE(m_driver.enabled(IDCANCEL));
    // The count goes from 2 to 1, so the buttons stay grey and the kept state stays unused.
    m_sheet.ReleaseWizardButtons();
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    m_sheet.ReleaseWizardButtons();
    EXPECT_TRUE(m_driver.enabled(ID_WIZBACK));
    EXPECT_TRUE(m_driver.enabled(ID_WIZNEXT));

    m_sheet.HoldWizardButtons();
    // Both buttons were enabled when this hold began, but the state posted during it has Back
    // alone. The release first restores both and then applies the posted flags, so Next ends up
    // grey.
    m_sheet.SetWizardButtons(PSWIZB_BACK);
    m_driver.pump();
    EXPECT_FALSE(m_driver.enabled(ID_WIZBACK));
    m_sheet.ReleaseWizardButtons();
    EXPECT_TRUE(m_driver.enabled(ID_WIZBACK));
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    // The presses refused during the holds have not moved the wizard off the middle page.
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
}

// A sheet whose flow jumps from the first page to the last and refuses Back.
class JumpSheet : public Sheet {
public:
    // A hook may answer with a page id instead of 0: 503 goes straight to the last page, past 502.
    int OnNextPage() override { return 503; }
    // The answer -1 keeps the wizard on its current page.
    int OnBackPage() override { return -1; }
    int OnFinishPage() override { return 1; }
};

TEST(WizardFlow, PagesForwardBackNextAndFinishToTheSheetsHooks) {
    Page first{501}, last{503}, middle{502};
    JumpSheet sheet;
    for (auto* page : {&first, &middle, &last}) sheet.AddPage(page);
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActivePage(), &last);
    EXPECT_FALSE(driver.back());  // hidden on the last page
    // The button is hidden here, so the page's handlers are called directly to show that the
    // hook's answer comes back unchanged.
    EXPECT_EQ(last.OnWizardBack(), -1);
    EXPECT_EQ(last.OnWizardFinish(), TRUE);
}

std::filesystem::path program_dir() { return platform::fs::user_data_dir() / "Program"; }

class ProjectList : public ::testing::Test {
protected:
    // Each test starts without the Program folder, so projects left by an earlier test cannot
    // count. A folder that is already missing is no error for remove_all.
    void SetUp() override { std::filesystem::remove_all(program_dir()); }
};

TEST_F(ProjectList, SelectsTheStoredProjectWithoutRegardToCase) {
    for (const char* name : {"Alpha", "Line1", "Zeta", ".hidden"}) {
        std::filesystem::create_directories(program_dir() / name);
    }
    std::ofstream(program_dir() / "file.dat") << "x";
    Page page{501};
    page.Create();
    page.m_strProjectName = "LINE1";
    EXPECT_EQ(page.FillProjectList(), 1);
    // Four folders and one file were made; the dot folder and the file are skipped, which leaves
    // 3.
    EXPECT_EQ(page.Controls().GetCount(kProjectCombo), 3);
    EXPECT_EQ(page.m_strProjectName, "Line1");
    page.m_strProjectName = "Other";
    // No folder matches "Other", so the selection stays at position 0 and the page takes over the
    // name found there, "Alpha".
    EXPECT_EQ(page.FillProjectList(), 1);
    EXPECT_EQ(page.m_strProjectName, "Alpha");
    EXPECT_EQ(framework::HasProjectFolder(), 1);
    page.Destroy();
}

TEST_F(ProjectList, IsEmptyWithOnlyFilesOrHiddenFoldersOrNoProgramFolder) {
    Page page{501};
    page.Create();
    EXPECT_EQ(page.FillProjectList(), 0);
    EXPECT_EQ(framework::HasProjectFolder(), 0);
    std::filesystem::create_directories(program_dir() / ".hidden");
    std::ofstream(program_dir() / "file.dat") << "x";
    page.m_strProjectName = "kept";
    EXPECT_EQ(page.FillProjectList(), 0);
    EXPECT_EQ(page.Controls().GetCount(kProjectCombo), 0);
    // An empty list returns before the name is written, so the page's earlier project survives.
    EXPECT_EQ(page.m_strProjectName, "kept");
    EXPECT_EQ(framework::HasProjectFolder(), 0);
    page.Destroy();
}

}  // namespace
