// host/shell/view_repaint.cpp
#include "host/shell/view_repaint.h"

#include <QMetaObject>
#include <QThread>
#include <QWidget>

namespace shell {

bool on_view_thread(const QWidget& view) { return QThread::currentThread() == view.thread(); }

void ViewRepaint::Request() {
    if (on_view_thread(m_View)) {
        m_View.update();
        return;
    }
    // A request already on its way covers this drawing too.
    if (m_bPosted.exchange(true)) return;
    // The view is the event's receiver: one that is gone takes its posted
    // events with it.
    QMetaObject::invokeMethod(
        &m_View,
        [this] {
            m_bPosted = false;
            m_View.update();
        },
        Qt::QueuedConnection);
}

}  // namespace shell
