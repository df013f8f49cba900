// Qt's own dialogs speak the system's language once its texts are loaded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>

#include "platform/qt/translations.h"
#include "qt_app.h"

namespace {

// Loads Qt's texts and checks that known English source strings come back changed, first by asking
// for the translations directly and then in a real file dialog. The application is made first
// because the translator is installed on it.
TEST(QtTranslations, QtsOwnDialogsSpeakJapanese) {
    platform::qt::testing::app();
    ASSERT_TRUE(platform::qt::install_qt_translations());
    struct Case {
        const char* context;
        const char* english;
    };
    for (const Case& c : {Case{"QPlatformTheme", "Cancel"}, Case{"QFileDialog", "Look in:"},
                          Case{"QColorDialog", "&Basic colors"}, Case{"QPrintDialog", "Print"},
                          Case{"QPrintPreviewDialog", "Page Setup"}}) {
        const QString shown = QCoreApplication::translate(c.context, c.english);
        EXPECT_NE(shown, QString::fromLatin1(c.english)) << c.context << " " << c.english;
    }
    QFileDialog dialog;
    // A native dialog would not show Qt's own widgets; the label looked up below belongs to Qt's
    // version.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QLabel* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QCoreApplication::translate("QFileDialog", "Look in:"));
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
}

}  // namespace
