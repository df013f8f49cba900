// bench/startup_hook.cpp
// Preloaded into a program whose start-up is timed: it ends the process as
// soon as its main window has been painted once, so that what is timed is the
// way from exec to the window's first picture, the same for every program.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window()) != nullptr) {
            m_seen = true;
            // Once the paint has been delivered; no shut-down is timed.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void watch_for_the_first_paint() { qApp->installEventFilter(new FirstPaint); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_for_the_first_paint)
