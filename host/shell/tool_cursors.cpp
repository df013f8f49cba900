// host/shell/tool_cursors.cpp
#include "host/shell/tool_cursors.h"

#include <QPainter>
#include <QPixmap>

namespace shell::cursors {

namespace {

// A magnifying glass with a plus (zoom in) or a minus (zoom out); the hot
// spot is the centre of the lens, where the zoom is centred.
QCursor magnifier(bool plus) {
    constexpr int kSize = 32, kCentre = 12, kRadius = 8;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white rim keeps the glass visible on dark plots.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPoint(kCentre, kCentre), kRadius, kRadius);
        painter.setPen(QPen(colour, width + 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(kCentre + 6.0, kCentre + 6.0), QPointF(kSize - 4.0, kSize - 4.0));
    }
    painter.setPen(QPen(Qt::black, 2.0));
    painter.drawLine(kCentre - 4, kCentre, kCentre + 4, kCentre);
    if (plus) painter.drawLine(kCentre, kCentre - 4, kCentre, kCentre + 4);
    painter.end();
    return QCursor(pixmap, kCentre, kCentre);
}

}  // namespace

bool is_tool_cursor(int id) { return id == kZoomIn || id == kZoomOut || id == kDraggable || id == kDragging; }

QCursor tool_cursor(int id) {
    switch (id) {
    case kZoomIn: return magnifier(true);
    case kZoomOut: return magnifier(false);
    case kDraggable: return QCursor(Qt::OpenHandCursor);
    case kDragging: return QCursor(Qt::ClosedHandCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace shell::cursors
