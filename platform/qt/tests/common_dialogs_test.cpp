// The file and colour dialogs and the colour buttons, offscreen: what a
// request sets up in the dialog, what an accepted dialog answers in CP932,
// and how a colour button paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>
#include <QElapsedTimer>

#include <functional>
#include <string>

#include "platform/codec.h"
#include "platform/qt/color_button.h"
#include "platform/qt/color_dialog.h"
#include "platform/qt/file_dialog.h"
#include "qt_app.h"

namespace {

using platform::codec::to_cp932;
using platform::qt::FileDialog;
using platform::qt::FileDialogRequest;

// Runs then on the next turn of the event loop (inside a dialog's exec).
void later(std::function<void()> then) {
    // The application has to exist before a timer can be queued. The zero timer fires in whichever
    // event loop runs next, so a caller queues its step first and then enters the dialog's
    // blocking exec().
    platform::qt::testing::app();
    QTimer::singleShot(0, std::move(then));
}

// Each filter is converted to CP932 before parsing while the expected texts stay UTF-8, so the
// conversion back is checked along with the splitting. "A|*.a||B|*.b||" gives only A, because the
// empty text after the first pair ends the list; "Lonely text" gives nothing, having no pattern to
// pair with.
TEST(FileFilter, TypesComeFromPairsUntilTheDoubleBar) {
    struct Case {
        const char* filter;  // UTF-8
        std::vector<std::pair<std::string, std::vector<std::string>>> types;
    };
    const Case cases[] = {
        {"PlotData(*.csv)|*.csv|All(*.*)|*.*||", {{"PlotData(*.csv)", {"*.csv"}}, {"All(*.*)", {"*.*"}}}},
        {"Graph|*.kgr; *.kgx|", {{"Graph", {"*.kgr", "*.kgx"}}}},
        {"A|*.a||B|*.b||", {{"A", {"*.a"}}}},
        {"Lonely text", {}},
        {"", {}},
        // 'ポ' ends in the byte of '|' in CP932: it must not split the text.
        {"ポイント|*.pt||", {{"ポイント", {"*.pt"}}}},
    };
    for (const Case& c : cases) {
        const auto types = platform::qt::parse_file_filter(to_cp932(c.filter));
        // Stops the test on a different count, since the loop below indexes the expected types by
        // the number of parsed ones.
        ASSERT_EQ(types.size(), c.types.size()) << c.filter;
        for (std::size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(types[i].text, c.types[i].first) << c.filter;
            EXPECT_EQ(types[i].patterns, c.types[i].second) << c.filter;
        }
    }
}

// The patterns are appended in parentheses unless the text already ends in exactly them: "G" with
// *.a and *.b becomes "G (*.a *.b)", while "PlotData(*.csv)" stays as it is. "Two(*.a;*.b)" is
// extended too, because Qt separates the patterns in a name filter by spaces and would take
// "*.a;*.b" as one pattern.
TEST(FileFilter, ATextNamingItsOwnPatternsIsShownOnce) {
    struct Case {
        const char* filter;
        QStringList shown;
    };
    const Case cases[] = {
        {"Axiotune File(*.kvt)|*.kvt||", {"Axiotune File(*.kvt)"}},
        {"PlotData(*.csv)|*.csv|G|*.a;*.b||", {"PlotData(*.csv)", "G (*.a *.b)"}},
        // Parentheses that are not the patterns, as Qt would read them, get the real ones.
        {"All(*.kvt/*.csv)|*.kvt;*.csv||", {"All(*.kvt/*.csv) (*.kvt *.csv)"}},
        {"Two(*.a;*.b)|*.a;*.b||", {"Two(*.a;*.b) (*.a *.b)"}},
        {"Text(*.txt)|*.csv||", {"Text(*.txt) (*.csv)"}},
    };
    for (const Case& c : cases) {
        // These filters are plain ASCII, which has the same bytes in CP932, so they go in without
        // conversion.
        EXPECT_EQ(platform::qt::name_filters(platform::qt::parse_file_filter(c.filter)), c.shown) << c.filter;
    }
}

TEST(FileDialog, TheRequestSetsUpTheBrowserAndTheOptionPanel) {
    platform::qt::testing::app();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileDialogRequest request;
    request.open = false;
    request.caption = to_cp932("名前を付けて保存");
    request.filter = "Graph(*.kgr)|*.kgr|PlotData(*.csv)|*.csv||";
    // The index counts from one, so 2 selects "PlotData(*.csv)", the second pair of the filter.
    request.filterIndex = 2;
    request.defaultExtension = "csv";
    request.folder = to_cp932(folder.path().toStdString());
    request.fileName = "data";
    // Created without a parent and never deleted here: the dialog takes the label in as a
    // descendant, as isAncestorOf() checks below, and a Qt parent deletes its children.
    auto* options = new QLabel("options");
    request.options = options;
    FileDialog dialog(request);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("名前を付けて保存"));
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Graph(*.kgr)", "PlotData(*.csv)"}));
    EXPECT_EQ(dialog.selectedNameFilter(), "PlotData(*.csv)");
    EXPECT_EQ(dialog.defaultSuffix(), "csv");
    // Both sides are made canonical so that a temporary folder reached through a symbolic link
    // still compares equal.
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(dialog.isAncestorOf(options));
    // This is the object name inside Qt's own widget dialog. The lookup finds nothing if a native
    // dialog is used or Qt renames the field, hence the check before the pointer is used.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "data");
}

TEST(FileDialog, AnAcceptedNameComesBackInCp932WithTheTypeAndItsTypeChanges) {
    platform::qt::testing::app();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileDialogRequest request;
    request.open = false;
    request.filter = "Graph(*.kgr)|*.kgr|PlotData(*.csv)|*.csv||";
    request.defaultExtension = "csv";
    // The name is given as a full path without an extension, so the ".csv" expected in the answer
    // can only come from the dialog.
    request.fileName = to_cp932((folder.path() + "/測定").toStdString());
    std::vector<int> changes;
    request.onTypeChange = [&changes](int index) { changes.push_back(index); };
    FileDialog dialog(request);
    // Queued before exec(), which blocks until the dialog closes. The step then runs inside the
    // dialog's own loop, where accept() can end it.
    later([&dialog] {
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // Changing the index from code does not send the activated signals, so both are emitted by
        // hand for the dialog to see a user's choice.
        types->setCurrentIndex(1);
        // What the combo box sends when the user picks an entry.
        emit types->activated(1);
        emit types->textActivated(types->itemText(1));
        dialog.accept();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The callback is told the type's position counted from zero, and just once for the one
    // choice. The answer's filterIndex below counts from one, so the same entry is 1 here and 2
    // there.
    EXPECT_EQ(changes, std::vector<int>{1});
    const platform::qt::FileDialogAnswer answer = dialog.answer();
    EXPECT_EQ(answer.path, to_cp932((QDir(folder.path()).absolutePath() + "/測定.csv").toStdString()));
    EXPECT_EQ(answer.filterIndex, 2);
}

// The start folder is tried from the weakest rule to the strongest: the home folder, then
// Documents once it exists, then the folder of the last chosen file, then the folder in the
// request. HOME, the working folder and the remembered file belong to the whole process, so the
// test puts them back at the end for the tests that follow.
TEST(FileDialog, WithoutAFolderItStartsWhereTheUserLastChoseElseInTheDocumentsNeverInTheWorkingFolder) {
    platform::qt::testing::app();
    QTemporaryDir home;
    QTemporaryDir working;
    QTemporaryDir chosen;
    ASSERT_TRUE(home.isValid() && working.isValid() && chosen.isValid());
    const QByteArray old_home = qgetenv("HOME");
    const QString old_working = QDir::currentPath();
    qputenv("HOME", home.path().toLocal8Bit());
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // An empty name clears the remembered choice; otherwise a file chosen earlier in the process
    // would decide the first result.
    platform::qt::remember_chosen_file(QString());
    // Builds a new dialog on each call, so that the start folder is worked out again after each
    // change below.
    const auto opened_in = [] {
        FileDialogRequest request;
        request.filter = "PlotData(*.csv)|*.csv||";
        FileDialog dialog(request);
        return QDir(dialog.directory()).canonicalPath();
    };

    EXPECT_EQ(opened_in(), QDir(home.path()).canonicalPath()) << "no documents folder: the home folder";
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    EXPECT_EQ(opened_in(), QDir(home.path() + "/Documents").canonicalPath());
    platform::qt::remember_chosen_file(chosen.path() + "/data.csv");
    EXPECT_EQ(opened_in(), QDir(chosen.path()).canonicalPath());
    // A folder named by the request still wins.
    FileDialogRequest named;
    named.folder = to_cp932(working.path().toStdString());
    // Documents exists and a chosen file is still remembered at this point, so the request's
    // folder is shown to win over both. It is also the working folder, which is avoided only as a
    // default.
    EXPECT_EQ(QDir(FileDialog(named).directory()).canonicalPath(), QDir(working.path()).canonicalPath());

    platform::qt::remember_chosen_file(QString());
    QDir::setCurrent(old_working);
    qputenv("HOME", old_home);
}

TEST(FileDialog, OpeningWantsAnExistingFileAndANameWithoutCp932FormIsRefused) {
    platform::qt::testing::app();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is really created, so the existing-file mode has no reason to turn it down. The
    // refusal can then only be due to the "é", which CP932 cannot hold.
    const QString accented = folder.path() + QString::fromUtf8("/café.csv");
    QFile file(accented);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    FileDialogRequest request;
    request.open = true;
    request.filter = "PlotData(*.csv)|*.csv||";
    request.fileName = accented.toStdString();  // no CP932 form: '?' in its place
    request.folder = to_cp932(folder.path().toStdString());
    FileDialog dialog(request);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    dialog.selectFile(accented);
    bool warned = false;
    later([&] {
        // Nested because accept() opens the warning box and does not return until it is closed.
        // The inner step has to be queued before that call, and it runs in the box's own loop,
        // where it can read the text and dismiss it.
        later([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warned = true;
                // In the system's language, naming the refused file.
                EXPECT_TRUE(box->text().startsWith(QString::fromUtf8("このファイル名は使用できません"))) << box->text().toStdString();
                EXPECT_TRUE(box->text().contains(QString::fromUtf8("café.csv")));
                box->accept();
            }
        });
        dialog.accept();
        // Still open after the refusal: cancel it.
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The rejected result alone proves little, as reject() is called in any case; the flag shows
    // that the warning really appeared.
    EXPECT_TRUE(warned);
}

TEST(ColorDialog, ColoursKeepTheirPartsBothWays) {
    // 0x0080FF has red 0xFF, green 0x80 and blue 0, so exchanging red and blue would show. Black
    // and white would survive such a mistake.
    for (COLORREF colour : {COLORREF(0x000000), COLORREF(0xFFFFFF), COLORREF(0x0080FF), RGB(1, 2, 3)}) {
        EXPECT_EQ(platform::qt::to_colorref(platform::qt::to_qcolor(colour)), colour);
    }
    EXPECT_EQ(platform::qt::to_qcolor(0x0000FF), QColor(255, 0, 0));  // 0x00BBGGRR
    EXPECT_EQ(platform::qt::to_colorref(QColor(0, 0, 255)), COLORREF(0xFF0000));
}

TEST(ColorDialog, OkGivesTheChosenColourAndCancelNothing) {
    platform::qt::testing::app();
    // Queued before choose_color(), which blocks in a modal dialog. The step finds that dialog as
    // the active modal widget, checks that it opened on the colour passed in, then chooses
    // another.
    later([] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->currentColor(), QColor(0x30, 0x20, 0x10));
        chooser->setCurrentColor(QColor(200, 100, 50));
        chooser->accept();
    });
    EXPECT_EQ(platform::qt::choose_color(RGB(0x30, 0x20, 0x10)), std::optional<COLORREF>(RGB(200, 100, 50)));
    later([] {
        if (auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) chooser->reject();
    });
    // Cancelling gives no value rather than the starting colour, so a caller can tell it from
    // choosing the same colour again.
    EXPECT_EQ(platform::qt::choose_color(RGB(1, 2, 3)), std::nullopt);
}

TEST(ColorButton, TheFaceIsTheColourInARaisedOrSunkenEdge) {
    platform::qt::testing::app();
    QPushButton button("text");
    button.resize(40, 20);
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, QColor(10, 200, 30));
    button.setPalette(palette);
    platform::qt::ColorButtonPainter::install(&button);

    // grab() paints the button into a pixmap without showing it on screen. Pixel (20, 10) is the
    // middle of the 40 by 20 face, and (0, 0) and (39, 19) are its outermost corners.
    const QImage raised = button.grab().toImage();
    EXPECT_EQ(raised.pixelColor(20, 10), QColor(10, 200, 30));
    // The expected edge shades come from the application's palette, which the button's own face
    // colour set above does not alter.
    const QPalette shades = QApplication::palette(&button);
    // Raised: light top-left, dark bottom-right; pressed the other way round.
    EXPECT_EQ(raised.pixel(0, 0), shades.color(QPalette::Light).rgb());
    EXPECT_EQ(raised.pixel(39, 19), shades.color(QPalette::Shadow).rgb());
    button.setDown(true);
    const QImage sunken = button.grab().toImage();
    EXPECT_EQ(sunken.pixelColor(20, 10), QColor(10, 200, 30));
    EXPECT_EQ(sunken.pixel(0, 0), shades.color(QPalette::Dark).rgb());
    EXPECT_EQ(sunken.pixel(39, 19), shades.color(QPalette::Light).rgb());
}

}  // namespace

namespace {

// A long file name and the file's date show whole in the list as the dialog opens.
TEST(FileDialog, NamesAndDatesShowWhole) {
    platform::qt::testing::app();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("position_loop_gain_rapid_traverse.kvt");
    QFile file(folder.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileDialogRequest request;
    request.open = false;
    request.filter = "Axiotune File(*.kvt)|*.kvt||";
    request.folder = to_cp932(folder.path().toStdString());
    FileDialog dialog(request);
    // Only the detail view has the columns whose widths are measured below.
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>("treeView");
    ASSERT_NE(list, nullptr);
    QElapsedTimer waited;
    waited.start();
    // Qt's file system model reads folders on another thread, and the rows appear only as events
    // are processed. The wait gives up after five seconds and leaves the assertion below to report
    // the missing row.
    while (list->model()->rowCount(list->rootIndex()) == 0 && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(list->model()->rowCount(list->rootIndex()), 1);
    // One more turn lets work queued by the row's arrival finish before the widths are measured.
    QApplication::processEvents();
    const QModelIndex shown = list->model()->index(0, 0, list->rootIndex());
    EXPECT_EQ(shown.data().toString(), name);
    // In Qt's file system model column 0 is the name and column 3 the modification date.
    for (int column : {0, 3}) {
        const QModelIndex cell = shown.siblingAtColumn(column);
        // This is the width of the bare text, without icon or margins, so it is the least the
        // column must have.
        const int needs = list->fontMetrics().horizontalAdvance(cell.data().toString());
        EXPECT_GE(list->columnWidth(column), needs) << "column " << column << ": " << cell.data().toString().toStdString();
    }
    dialog.reject();
}

}  // namespace
