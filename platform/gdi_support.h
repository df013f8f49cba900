// platform/gdi_support.h
// What the device context and the GDI objects beside it share inside the
// platform library: the bounds of a bitmap and the call-log text helpers.
#pragma once
#include <string>
#include <string_view>

namespace platform::gdi::detail {

// Sizes of a bitmap this layer agrees to allocate (1 GiB of pixels).
inline constexpr long long kMaxBitmapPixels = 1LL << 28;
// Screens run at most a few device pixels per unit.
inline constexpr double kMaxPixelRatio = 8.0;

// printf into a string, for the call log's lines.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string quoted(std::string_view text);

}  // namespace platform::gdi::detail
