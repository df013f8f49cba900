// platform/qt/color_button.cpp
#include "platform/qt/color_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace platform::qt {

// Draws a button face as one flat colour with a bevelled edge, and swaps that drawing in for a
// button's own. install attaches a ColorButtonPainter as an event filter; on each paint event the
// filter reads the button's colour, pressed state and focus, then passes them to
// paint_color_button, which keeps no state between calls.
void paint_color_button(QPainter& painter, const QRect& rect, const QColor& colour, bool pressed, bool focused,
                        const QPalette& palette) {
    painter.fillRect(rect, colour);
    // A two-pixel edge: raised lit from the top left, sunken the other way round.
    const QColor outerTopLeft = palette.color(pressed ? QPalette::Dark : QPalette::Light);
    const QColor innerTopLeft = palette.color(pressed ? QPalette::Shadow : QPalette::Midlight);
    const QColor outerBottomRight = palette.color(pressed ? QPalette::Light : QPalette::Shadow);
    const QColor innerBottomRight = palette.color(pressed ? QPalette::Midlight : QPalette::Dark);
    // The bottom and right strips are filled last, so they own the top-right and bottom-left
    // corner pixels.
    const auto frame = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    };
    frame(rect, outerTopLeft, outerBottomRight);
    frame(rect.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight);
    if (focused) {
        // Inside the two-pixel edge, in dots that stand out from the colour.
        const bool dark = qGray(colour.rgb()) < 128;
        painter.setPen(QPen(dark ? Qt::white : Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence -4 against 3: a 20-pixel width draws at x = 3 and x = 16, leaving three
        // pixels on both sides.
        painter.drawRect(rect.adjusted(3, 3, -4, -4));
    }
}

void ColorButtonPainter::install(QAbstractButton* button) {
    if (button == nullptr) return;
    // The button is the filter's parent and deletes it.
    button->installEventFilter(new ColorButtonPainter(button));
    button->update();
}

bool ColorButtonPainter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr) return false;
    QPainter painter(button);
    // The edge in the application's shades: the button's own palette carries the swatch colour.
    paint_color_button(painter, button->rect(), button->palette().color(QPalette::Button), button->isDown(),
                       button->hasFocus(), QApplication::palette(button));
    // Stops the event here; passing it on would let the button's own painting cover this face.
    return true;
}

}  // namespace platform::qt
