// platform/qt/translations.h
#pragma once
#include "platform/qt/export.h"

namespace platform::qt {

// The language every text of the system is written in.
inline constexpr const char* kSystemLanguage = "ja";

// Loads Qt's own texts (the buttons, captions and labels of its file, colour,
// print and preview dialogs) in the system's language, from the translations
// Qt installs, so that they speak as the rest of the program does. Called once
// on the UI thread after QApplication is made. False when Qt's translations of
// the language are not installed: its dialogs then stay in English.
PLATFORMQT_API bool install_qt_translations();

}  // namespace platform::qt
