// PathWriter's pages and its add-axis dialog shown offscreen: every label,
// group title, button and caption reads back from the Qt widgets as the
// Japanese text the dialog declares, not as UTF-8 bytes taken for CP932.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <vector>

#include "platform/testing/qt_application.h"
#include "platform/qt/uikit/dialog_view.h"
#include "plugins/pathwriter/axis_dlg.h"
#include "plugins/pathwriter/make_info_page.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugins/pathwriter/project_page.h"

namespace {

namespace view = platform::qt::uikit;

// Registered during static initialisation, before the tests run, so that Qt is ready when the
// first widget is made. GoogleTest takes ownership of the environment; deleting it here would free
// it twice.
[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

// The texts a user reads in a window: labels, group titles and buttons.
QStringList shown_texts(const QWidget& window) {
    // findChildren searches the whole widget tree, so texts inside nested groups are found as
    // well. The list is ordered by widget type, not by position, and callers therefore only ask
    // whether a text is in it.
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) texts << group->title();
    for (const QPushButton* button : window.findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

void expect_shows(const QStringList& shown, std::initializer_list<const char*> utf8) {
    for (const char* text : utf8) {
        // EXPECT and not ASSERT, so one run reports every missing text together with what the
        // window did show.
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << " not in: "
                                                             << shown.join(" | ").toStdString();
    }
}

TEST(PathWriterViews, AddAxisDialogShowsItsJapaneseTexts) {
    CStringArray axes;
    axes.Add("X");
    pathwriter::CAxisDlg dialog(axes);
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    // The title is decoded explicitly as UTF-8, so the comparison is between Unicode strings.
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("軸の追加"));
    expect_shows(shown_texts(window), {"軸名称", "OK", "ｷｬﾝｾﾙ"});
    dialog.Destroy();
}

TEST(PathWriterViews, ProjectAndMachinePagesShowTheirJapaneseLabels) {
    pathwriter::CProjectPage project;
    ASSERT_TRUE(project.Create());
    view::DialogView projectWindow(project);
    projectWindow.show();
    expect_shows(shown_texts(projectWindow), {"ﾌﾟﾛｼﾞｪｸﾄ名："});
    project.Destroy();

    pathwriter::CMakeInfoPage machine;
    ASSERT_TRUE(machine.Create());
    view::DialogView machineWindow(machine);
    machineWindow.show();
    expect_shows(shown_texts(machineWindow), {"機種", "Gｺｰﾄﾞ体系", "軸構成", "追加", "削除"});
    machine.Destroy();
}


TEST(PathWriterViews, ProgramSelectionAndConfirmationPagesShowTheirJapaneseLabels) {
    // The sheet is used without Prepare: the labels are declared by the pages and need no axes
    // from an NC.
    pathwriter::CProgramSheet sheet(1, nullptr, 0, nullptr, nullptr, nullptr);
    struct Shown {
        CDialogLogic* page;
        std::vector<const char*> texts;
    };
    // The pages belong to the sheet, so the pointers here are valid only while the sheet lives.
    const Shown pages[] = {
        {&sheet.ProgramPage(pathwriter::kKindLostMotion),
         {"ｽﾄﾛｰｸ", "ﾄﾞｳｪﾙ", "ｻﾝﾌﾟﾘﾝｸﾞ時間\n(MAX10000)", "開始位置/順番", "作成", "ﾃｽﾄ"}},
        {&sheet.m_SelProgPage, {"一覧"}},
        {&sheet.m_ProgramReqPage, {"機種", "ﾌﾟﾛｼﾞｪｸﾄ名", "ﾌﾟﾛｸﾞﾗﾑ一覧"}},
    };
    for (const Shown& shown : pages) {
        ASSERT_TRUE(shown.page->Create());
        {
            // The inner block ends the view before Destroy is called on the page it shows.
            view::DialogView window(*shown.page);
            window.show();
            const QStringList texts = shown_texts(window);
            // Whole texts are compared, so a label of two lines must match with its line break.
            for (const char* text : shown.texts) {
                EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " not in: "
                                                                     << texts.join(" | ").toStdString();
            }
        }
        shown.page->Destroy();
    }
}

}  // namespace
