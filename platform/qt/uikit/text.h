// platform/qt/uikit/text.h
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "platform/codec.h"
#include "platform/mbcs.h"

// The one place where the kit's CP932 text meets Qt's UTF-16.
namespace platform::qt::uikit {

inline QString to_qt(std::string_view cp932) {
    return QString::fromStdString(platform::codec::to_utf8(cp932));
}
inline std::string from_qt(const QString& text) {
    return platform::codec::to_cp932(text.toStdString());
}
// Byte offset in CP932 of a UTF-16 position of text, and back.
inline int bytes_before(const QString& text, int position) {
    return static_cast<int>(from_qt(text.left(position)).size());
}
inline int position_of(std::string_view cp932, int bytes) {
    return static_cast<int>(
        to_qt(platform::mbcs::cut(cp932, static_cast<std::size_t>(bytes < 0 ? 0 : bytes))).size());
}

}  // namespace platform::qt::uikit
