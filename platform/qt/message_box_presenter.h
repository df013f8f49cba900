// platform/qt/message_box_presenter.h
#pragma once
#include "platform/message_box.h"
#include "platform/qt/export.h"

class QObject;
class QMessageBox;

namespace platform::qt {

// Shows every box as a QMessageBox on the UI thread, modal to the active
// window. A box asked on another thread is shown on the UI thread while the
// asking thread waits for the answer. Made on the UI thread.
class PLATFORMQT_API QtMessageBoxPresenter final : public platform::message_box::Presenter {
public:
    QtMessageBoxPresenter();
    ~QtMessageBoxPresenter() override;
    QtMessageBoxPresenter(const QtMessageBoxPresenter&) = delete;
    QtMessageBoxPresenter& operator=(const QtMessageBoxPresenter&) = delete;
    int present(const platform::message_box::Box& box) override;
    // The display's bell, rung on the UI thread.
    void beep(UINT type) override;

private:
    QObject* m_context;  // lives on the UI thread
};

// Builds the box for a request; the answer of each button is kept in its
// "answer" property. Exposed for the presenter's tests.
PLATFORMQT_API void fill_message_box(QMessageBox& box, const platform::message_box::Box& request);
// The answer of the button the user pressed, or the style's default answer
// when the box was closed without one.
PLATFORMQT_API int answer_of(const QMessageBox& box, const platform::message_box::Box& request);

}  // namespace platform::qt
