// host/shell/splitter_wnd.cpp
#include "host/shell/splitter_wnd.h"

#include <QMouseEvent>
#include <QResizeEvent>

namespace {

// The bar reports its release to its splitter, after the usual handling has
// ended the drag.
class ReleasingHandle : public QSplitterHandle {
public:
    // The owner is also the Qt parent, which deletes its handles, so the plain pointer does not
    // outlive the splitter.
    ReleasingHandle(Qt::Orientation orientation, CQVSplitterWnd* owner)
        : QSplitterHandle(orientation, owner), m_owner(owner) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSplitterHandle::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton) m_owner->OnBarReleased();
    }

private:
    CQVSplitterWnd* m_owner;
};

// Drops the fraction, so 801 at 0.75 gives 600, and turns a negative result into 0.
int truncated_share(int extent, double ratio) {
    const int value = static_cast<int>(extent * ratio);
    return value < 0 ? 0 : value;
}

}  // namespace

CQVSplitterWnd::CQVSplitterWnd(Qt::Orientation orientation, double* ratio, QWidget* parent)
    : QSplitter(orientation, parent), m_pRatio(ratio) {
    // Keeps a drag from shrinking a pane below its minimum size to nothing.
    setChildrenCollapsible(false);
}

QSplitterHandle* CQVSplitterWnd::createHandle() { return new ReleasingHandle(orientation(), this); }

void CQVSplitterWnd::OnBarReleased() {
    if (m_pRatio != nullptr) *m_pRatio = GetRatio();
}

void CQVSplitterWnd::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    ApplyRatio(event->size().width(), event->size().height());
    // Stored last, because ApplyRatio compares the new size with the previous one to see whether
    // its own direction changed.
    m_rcLastClient = CRect(0, 0, width(), height());
}

void CQVSplitterWnd::SetFirstPane(int extent) {
    const int total = orientation() == Qt::Horizontal ? width() : height();
    // The bar takes its width from the second pane: a total of 1000 with a first pane of 600 and a
    // bar of 4 leaves 396.
    const int rest = total - extent - handleWidth();
    setSizes({extent, rest < 0 ? 0 : rest});
}

int CQVSplitterWnd::FirstPane() const {
    const QList<int> parts = sizes();
    return parts.isEmpty() ? 0 : parts.front();
}

void CQVMaintSplitterWnd::ApplyRatio(int width, int) {
    // A change of height alone leaves the division as it is.
    if (width == m_rcLastClient.right || m_pRatio == nullptr) return;
    SetFirstPane(truncated_share(width, *m_pRatio));
}

double CQVMaintSplitterWnd::GetRatio() {
    // A window with no width yet keeps the share it has.
    if (width() <= 0) return m_pRatio != nullptr ? *m_pRatio : 0.0;
    // Divides by the full width, bar included, to match how ApplyRatio multiplies.
    return static_cast<double>(FirstPane()) / width();
}

void CQVRightSplitterWnd::ApplyRatio(int, int height) {
    if (height == m_rcLastClient.bottom || m_pRatio == nullptr) return;
    SetFirstPane(truncated_share(height, *m_pRatio));
}

double CQVRightSplitterWnd::GetRatio() {
    if (height() <= 0) return m_pRatio != nullptr ? *m_pRatio : kMinTextShare;
    const double ratio = static_cast<double>(FirstPane()) / height();
    if (ratio < kMinTextShare) {
        // Reading the share can move the bar: at height 600, a first pane of 300 gives 0.5, so the
        // pane is set back to 450 and 0.75 is returned.
        SetFirstPane(truncated_share(height(), kMinTextShare));
        return kMinTextShare;
    }
    return ratio;
}
