// platform/qt/color_button.h
#pragma once
#include <QColor>
#include <QObject>
#include <QRect>

#include "platform/qt/export.h"

class QAbstractButton;
class QPainter;
class QPalette;

// Push buttons that show a colour: the whole face is the colour, framed by a
// raised edge, a sunken one while pressed, with a focus frame inside.
namespace platform::qt {

// Paints one such button face into rect. palette gives the edge's shades.
PLATFORMQT_API void paint_color_button(QPainter& painter, const QRect& rect, const QColor& colour,
                                       bool pressed, bool focused, const QPalette& palette);

// Paints a button this way instead of its style, with the colour of its
// palette's Button role (where the dialog panels put a control's colour).
class PLATFORMQT_API ColorButtonPainter final : public QObject {
public:
    // Installs a painter on the button; it lives as long as the button.
    static void install(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ColorButtonPainter(QObject* parent) : QObject(parent) {}
};

}  // namespace platform::qt
