// host/shell/image_export.h
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/model/export.h"
#include "platform/gdi.h"

// The picture of the main window as a .bmp file image in memory: the file
// header, the 40-byte information header and 24-bit rows (blue, green, red),
// each padded to 4 bytes; bottom-up for BMP files, top-down (negative height)
// for PNG files.
namespace shell::image {

constexpr std::size_t kHeaderBytes = 54;

// Stride of a 24-bit row of the width.
AXIOTUNE_API std::size_t row_stride(int width);
AXIOTUNE_API std::vector<std::uint8_t> make_dib(const platform::gdi::Pixels& pixels, bool bottomUp);
// 1 when the file was written whole, 0 otherwise (the old file stays).
AXIOTUNE_API int write_bmp(const std::vector<std::uint8_t>& block, const std::string& path);
// Writes a top-down block as an 8-bit RGB PNG; 1 on success, 0 otherwise.
AXIOTUNE_API int write_png(std::vector<std::uint8_t>& block, const std::string& path);

}  // namespace shell::image
