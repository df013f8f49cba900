// platform/qt/color_dialog.h
#pragma once
#include <QColor>
#include <QColorDialog>
#include <optional>
#include <string>

#include "platform/qt/export.h"
#include "platform/types.h"

// The colour chooser on screen, with colours as COLORREF (0x00BBGGRR).
namespace platform::qt {

PLATFORMQT_API QColor to_qcolor(COLORREF colour);
PLATFORMQT_API COLORREF to_colorref(const QColor& colour);

// The chooser opened on a colour, not yet shown (Qt's own widget dialog, so it
// looks the same everywhere). caption in CP932; empty for Qt's own.
PLATFORMQT_API QColorDialog* make_color_dialog(COLORREF initial, const std::string& caption = {},
                                              QWidget* parent = nullptr);
// Shows the chooser modally; nothing when the user cancels.
PLATFORMQT_API std::optional<COLORREF> choose_color(COLORREF initial, const std::string& caption = {},
                                                    QWidget* parent = nullptr);

}  // namespace platform::qt
