// platform/qt/color_dialog.cpp
#include "platform/qt/color_dialog.h"

#include <memory>

#include "platform/codec.h"

namespace platform::qt {

// Converts colours between COLORREF and QColor and runs the chooser on top of that: choose_color
// builds the dialog with make_color_dialog, waits for it, and converts the accepted colour back.
// For example, 0x00204080 becomes red 128, green 64, blue 32.
QColor to_qcolor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF to_colorref(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    // A COLORREF has no place for alpha, so it is dropped.
    return RGB(static_cast<BYTE>(rgb.red()), static_cast<BYTE>(rgb.green()), static_cast<BYTE>(rgb.blue()));
}

QColorDialog* make_color_dialog(COLORREF initial, const std::string& caption, QWidget* parent) {
    auto* dialog = new QColorDialog(parent);
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    dialog->setCurrentColor(to_qcolor(initial));
    if (!caption.empty()) dialog->setWindowTitle(QString::fromStdString(codec::to_utf8(caption)));
    return dialog;
}

std::optional<COLORREF> choose_color(COLORREF initial, const std::string& caption, QWidget* parent) {
    // Deleted on return even with a parent, so repeated calls don't pile up dialogs under it.
    std::unique_ptr<QColorDialog> dialog(make_color_dialog(initial, caption, parent));
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return to_colorref(dialog->selectedColor());
}

}  // namespace platform::qt
