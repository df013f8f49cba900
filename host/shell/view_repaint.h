// host/shell/view_repaint.h
#pragma once
#include <atomic>

class QWidget;

namespace shell {

// True on the thread the view lives on, the user-interface thread.
bool on_view_thread(const QWidget& view);

// A view's repaint asked for from any thread. Graph draws into a view's
// bitmap also from a plug-in's worker thread, and a widget may be told to
// repaint only on the user-interface thread: there the request is made at
// once, from elsewhere it is posted to that thread, one at a time.
class ViewRepaint {
public:
    explicit ViewRepaint(QWidget& view) : m_View(view) {}
    ViewRepaint(const ViewRepaint&) = delete;
    ViewRepaint& operator=(const ViewRepaint&) = delete;

    void Request();

private:
    QWidget& m_View;
    std::atomic<bool> m_bPosted{false};
};

}  // namespace shell
