// platform/qt/tests/message_box_presenter_test.cpp
// Message boxes shown as QMessageBox, asked on the UI thread and on a worker.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>
#include <thread>

#include "platform/codec.h"
#include "platform/gdi.h"
#include "platform/qt/bindings.h"
#include "platform/qt/message_box_presenter.h"
#include "platform/qt/translations.h"
#include "qt_app.h"

namespace {

using platform::message_box::Box;

// Builds a box as application code would pass it, with the text in CP932. Tests that compare the
// shown text therefore cover the conversion back to Unicode as well.
Box request(UINT style, const char* utf8_text) {
    Box b;
    b.text = platform::codec::to_cp932(utf8_text);
    b.caption = "Axiotune";
    b.style = style;
    return b;
}

// Presses the button with this answer on the next modal message box.
void press_when_shown(int answer) {
    // Polls every 5 ms because the box does not exist yet when this is called, and keeps trying
    // until a box with the wanted button is up. The timer has no parent and removes itself after
    // the press, through deleteLater() because its own signal is still being handled.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        for (QAbstractButton* b : box->buttons()) {
            if (b->property("answer").toInt() == answer) {
                // Stopped before the click, so that no later tick can press a button on another
                // box.
                timer->stop();
                timer->deleteLater();
                b->click();
                return;
            }
        }
    });
    timer->start(5);
}

TEST(QtMessageBox, ShowsTheStylesButtonsIconAndText) {
    platform::qt::testing::app();
    QMessageBox box;
    const Box r = request(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, "無効な値が入力されています");
    platform::qt::fill_message_box(box, r);
    EXPECT_EQ(box.text(), QString::fromUtf8("無効な値が入力されています"));
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    std::vector<int> answers;
    for (QAbstractButton* b : box.buttons()) answers.push_back(b->property("answer").toInt());
    // Qt orders the buttons by the platform's layout, so the answers are sorted before comparing:
    // IDCANCEL is 2, IDYES 6 and IDNO 7.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
    ASSERT_NE(box.defaultButton(), nullptr);
    // MB_DEFBUTTON2 counts in the style's own order of Yes, No, Cancel, so the second button is
    // No.
    EXPECT_EQ(box.defaultButton()->property("answer").toInt(), IDNO);
    ASSERT_NE(box.escapeButton(), nullptr);
    EXPECT_EQ(box.escapeButton()->property("answer").toInt(), IDCANCEL);
    // Closed without a button: the default answer.
    EXPECT_EQ(platform::qt::answer_of(box, r), IDNO);

    QMessageBox other;
    platform::qt::fill_message_box(other, request(MB_CANCELTRYCONTINUE | MB_ICONHAND, "x"));
    EXPECT_EQ(other.buttons().size(), 3);
    EXPECT_EQ(other.icon(), QMessageBox::Critical);
}

// Every button a style gives speaks the system's language once Qt's texts
// are loaded, the two that Qt has no standard button of included.
TEST(QtMessageBox, EveryButtonIsInJapanese) {
    platform::qt::testing::app();
    // Loaded before any box is filled, since a button gets its text when it is created.
    ASSERT_TRUE(platform::qt::install_qt_translations());
    for (UINT style : {MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_RETRYCANCEL, MB_CANCELTRYCONTINUE}) {
        QMessageBox box;
        platform::qt::fill_message_box(box, request(style, "x"));
        for (QAbstractButton* b : box.buttons()) {
            if (b->property("answer").toInt() == IDOK) continue;  // "OK" in either language
            const QString text = b->text();
            // Kana and kanji lie at 0x3000 and above, Latin letters below. One such character is
            // enough, because a label may also carry a Latin shortcut letter.
            const bool japanese = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
            EXPECT_TRUE(japanese) << "style " << style << ": " << text.toStdString();
        }
    }
}

TEST(QtMessageBox, AnswersWithThePressedButtonOnTheUiThread) {
    platform::qt::testing::app();
    platform::qt::QtMessageBoxPresenter presenter;
    // Armed first, because present() returns only once the box has been answered.
    press_when_shown(IDNO);
    EXPECT_EQ(presenter.present(request(MB_YESNO, "続行しますか")), IDNO);
}

TEST(QtMessageBox, AWorkersBoxIsShownOnTheUiThreadWhileTheWorkerWaits) {
    platform::qt::testing::app();
    platform::qt::QtMessageBoxPresenter presenter;
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    // Called here and not in the worker, since a timer fires in the loop of the thread that made
    // it, and widgets may only be touched on the UI thread.
    press_when_shown(IDRETRY);
    std::thread worker([&] {
        answer = presenter.present(request(MB_RETRYCANCEL, "retry?"));
        // Set after the answer is stored, so the loop below cannot stop on it before the answer is
        // there.
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer.load(), IDRETRY);
}

TEST(QtBindings, InstallingThemPutsNumbersBackInTheCLocale) {
    platform::qt::testing::app();
    // A locale with a decimal comma is needed for the test to show anything: under it 1.5 would
    // print as "1,5". setlocale returns null when the locale is not installed, and the test is
    // then skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no decimal-comma locale installed";
    }
    platform::qt::install_qt_bindings();
    // With a null name setlocale only reports the current locale and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    // Memory DCs now draw through Qt.
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(nullptr, 2, 2);
    // Declared after the bitmap and so destroyed before it, while the bitmap is still selected.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    dc.PatBlt(0, 0, 2, 2, WHITENESS);
    // Fills leave out the right and bottom edges, so a 2 by 2 fill from (0, 0) ends at pixel (1,
    // 1), the last one of the bitmap.
    EXPECT_EQ(dc.GetPixel(1, 1), 0xFFFFFFu);
}

}  // namespace
