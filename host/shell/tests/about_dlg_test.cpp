// host/shell/tests/about_dlg_test.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shell/about_dlg.h"
#include "platform/uikit/driver.h"

namespace {

// Opens the version dialog under a scripted driver and compares its whole text, once through the
// shell's entry point and once from records handed straight to the dialog. The handler for the
// dialog's template has to be registered before the dialog opens, since it reads the text and
// clicks OK while the dialog is up.
TEST(AboutDialog, TheVersionCommandShowsTheProgramsVersionRecord) {
    platform::uikit::Driver driver;
    std::string shown;
    driver.on_modal(CAboutDlg::kTemplate, [&](platform::uikit::Driver& d) {
        shown = d.text(CAboutDlg::kText).str();
        d.click(IDOK);
    });
    shell::show_version_dialog();
    EXPECT_EQ(driver.modal_log(), std::vector<UINT>{CAboutDlg::kTemplate});
    // Name, version, a blank line, then copyright, maker and the build.
    const std::string head = "axiotune\r\n" AXIOTUNE_TEST_VERSION "\r\n\r\nCopyright (C) KORVANE\r\nKORVANE\r\nBuild ";
    EXPECT_EQ(shown.rfind(head, 0), 0u) << shown;
    EXPECT_GT(shown.size(), head.size() + 2) << "the build is not named";
}

TEST(AboutDialog, EveryValueThatCannotBeReadIsADash) {
    platform::uikit::Driver driver;
    // SpecialBuild is kept in the values but is absent from the expected text, so a stored value
    // need not be shown.
    CAboutDlg full({{"OriginalFileName", "tool"}, {"FileVersion", "2.3"}, {"LegalCopyright", "(c) us"},
                    {"CompanyName", "maker"}, {"Comments", "note"}, {"SpecialBuild", "x"}});
    ASSERT_TRUE(driver.open(full));
    EXPECT_EQ(driver.text(CAboutDlg::kText).str(), "tool\r\n2.3\r\n\r\n(c) us\r\nmaker\r\nnote");
    // Twelve entries from six given values: names missing from the record are filled in with a
    // dash.
    EXPECT_EQ(full.m_Values.size(), 12u);
    EXPECT_EQ(full.m_Values["SpecialBuild"], "x");
    EXPECT_EQ(full.m_Values["PrivateBuild"], "-");
    driver.click(IDOK);

    platform::uikit::Driver second;
    CAboutDlg none(shell::VersionInfo{});
    ASSERT_TRUE(second.open(none));
    EXPECT_EQ(second.text(CAboutDlg::kText).str(), "-\r\n-\r\n\r\n-\r\n-\r\n-");
}

}  // namespace
