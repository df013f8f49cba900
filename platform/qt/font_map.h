// platform/qt/font_map.h
#pragma once
#include <QFont>
#include <QString>

#include "platform/qt/export.h"
#include "platform/types.h"

// LOGFONT to QFont. Face names stay as the system stores them; on screen
// they map to installed faces: the Japanese Gothic and Mincho faces to Noto
// CJK JP (monospaced ones to its mono cut), the common Latin faces to DejaVu,
// with Noto CJK JP behind every face for Japanese text. Heights are pixels
// of the device: a negative height is the character height (the pixel
// size), a positive one the cell height (ascent plus descent).
namespace platform::qt {

// The installed family a stored face name stands for, compared after width
// folding and without regard to letter case; empty for a face this table
// does not know.
PLATFORMQT_API QString mapped_family(const QString& face);

PLATFORMQT_API QFont make_font(const LOGFONT& font);

}  // namespace platform::qt
