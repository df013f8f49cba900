// platform/qt/message_box_presenter.cpp
#include "platform/qt/message_box_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVariant>

#include "platform/codec.h"

namespace platform::qt {

namespace {

// Shows message box requests as QMessageBox dialogs and turns the pressed button back into an
// answer code. present() brings the request to the thread of m_context, where show_box builds the
// box with fill_message_box, runs it and reads the result with answer_of. Those two are linked by
// this property, set on each added button; the style's default answer stands in when no button
// supplies one.
constexpr const char* kAnswer = "answer";

QString qtext(const std::string& cp932) { return QString::fromStdString(platform::codec::to_utf8(cp932)); }

QMessageBox::Icon icon_of(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Returns null for an answer code it has no button for. The box owns the buttons it returns.
QAbstractButton* add_button(QMessageBox& box, int answer) {
    switch (answer) {
    case IDOK: return box.addButton(QMessageBox::Ok);
    case IDCANCEL: return box.addButton(QMessageBox::Cancel);
    case IDABORT: return box.addButton(QMessageBox::Abort);
    case IDRETRY: return box.addButton(QMessageBox::Retry);
    case IDIGNORE: return box.addButton(QMessageBox::Ignore);
    case IDYES: return box.addButton(QMessageBox::Yes);
    case IDNO: return box.addButton(QMessageBox::No);
    // Qt has no standard button of these two, nor a text of them in its
    // translations: the system's own texts stand beside Qt's.
    case IDTRYAGAIN: return box.addButton(QStringLiteral("再試行"), QMessageBox::AcceptRole);
    case IDCONTINUE: return box.addButton(QStringLiteral("続行"), QMessageBox::AcceptRole);
    default: return nullptr;
    }
}

int show_box(const platform::message_box::Box& request) {
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(QApplication::activeWindow());
    fill_message_box(box, request);
    // The return value of exec() is not used: for buttons with custom text it is no standard
    // button code, so answer_of asks for the clicked button instead.
    box.exec();
    return answer_of(box, request);
}

}  // namespace

void fill_message_box(QMessageBox& box, const platform::message_box::Box& request) {
    box.setWindowTitle(qtext(request.caption));
    box.setText(qtext(request.text));
    // Text that looks like markup is shown as written instead of being rendered.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon_of(request.style));
    if ((request.style & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    const std::vector<int> answers = platform::message_box::buttons_of(request.style);
    const int def = platform::message_box::default_answer(request.style);
    QAbstractButton* only = nullptr;
    for (const int answer : answers) {
        QAbstractButton* b = add_button(box, answer);
        if (b == nullptr) {
            continue;
        }
        b->setProperty(kAnswer, answer);
        if (answer == def) {
            if (auto* push = qobject_cast<QPushButton*>(b)) box.setDefaultButton(push);
        }
        // Escape answers Cancel, or the only button of a one-button box.
        if (answer == IDCANCEL) box.setEscapeButton(b);
        // Goes by the number of requested answers, so a box that lost other buttons to the null
        // check above does not count as a one-button box.
        only = answers.size() == 1 ? b : nullptr;
    }
    if (only != nullptr) {
        box.setEscapeButton(only);
    }
}

int answer_of(const QMessageBox& box, const platform::message_box::Box& request) {
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked != nullptr) {
        const QVariant v = clicked->property(kAnswer);
        // A button that fill_message_box did not add lacks the property, and the default answer
        // below applies.
        if (v.isValid()) {
            return v.toInt();
        }
    }
    return platform::message_box::default_answer(request.style);
}

// A QObject belongs to the thread that creates it, so this one records the thread on which boxes
// are shown and the bell is rung.
QtMessageBoxPresenter::QtMessageBoxPresenter() : m_context(new QObject) {}

QtMessageBoxPresenter::~QtMessageBoxPresenter() { delete m_context; }

int QtMessageBoxPresenter::present(const platform::message_box::Box& box) {
    QCoreApplication* app = QCoreApplication::instance();
    // Widgets need an application object; without one the default answer is returned and nothing
    // is shown.
    if (app == nullptr) {
        return platform::message_box::default_answer(box.style);
    }
    // Needed before the blocking call below, which would deadlock if made from the context's own
    // thread.
    if (QThread::currentThread() == m_context->thread()) {
        return show_box(box);
    }
    int answer = platform::message_box::default_answer(box.style);
    // The lambda may hold references to these locals because this thread waits until it has run.
    QMetaObject::invokeMethod(
        m_context, [&answer, &box] { answer = show_box(box); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtMessageBoxPresenter::beep(UINT) {
    if (QCoreApplication::instance() == nullptr) return;
    // Runs at once on the context's thread and is queued from others without waiting. The lambda
    // captures nothing, so it may run after this call has returned.
    QMetaObject::invokeMethod(m_context, [] { QApplication::beep(); }, Qt::AutoConnection);
}

}  // namespace platform::qt
