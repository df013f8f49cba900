// host/shell/image_export.cpp
#include "host/shell/image_export.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>

#include "platform/files.h"

namespace shell::image {

namespace {

// Turns window pixels into a BMP image in memory and writes such a block out as a BMP or PNG file.
// make_dib lays the block out; write_bmp and write_png both pass it through read_header first and
// return 0, leaving the file alone, when header and size disagree. write_png then reorders the
// colours inside the block, has libpng encode into memory, and writes the file only once encoding
// has succeeded. The byte helpers put the lowest byte first whatever the host's own order.
void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

struct Header {
    int width = 0;
    int height = 0;  // signed: negative for top-down rows
    std::size_t fileSize = 0;
};

// The block's header, when the block holds what the header claims.
bool read_header(const std::vector<std::uint8_t>& block, Header& header) {
    if (block.size() < kHeaderBytes || block[0] != 'B' || block[1] != 'M') return false;
    header.fileSize = get32(&block[2]);
    header.width = static_cast<int>(get32(&block[18]));
    header.height = static_cast<int>(get32(&block[22]));
    // INT32_MIN is refused because its negation, taken below and in write_png, does not fit an
    // int.
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN) return false;
    const std::size_t rows = static_cast<std::size_t>(header.height < 0 ? -header.height : header.height);
    // The size must match exactly: a 3 x 2 image needs 54 + 12 * 2 = 78 bytes. A longer block
    // passes, and its surplus is ignored.
    return header.fileSize == kHeaderBytes + row_stride(header.width) * rows && header.fileSize <= block.size();
}

struct PngSink {
    std::string bytes;
};

void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        png_error(png, "out of memory");  // no exception crosses the C library
    }
}
void png_flush_nothing(png_structp) {}

// Encodes RGB rows into sink. libpng reports its errors by a jump back into
// this frame, so it holds only plain values: nothing with a destructor, and
// nothing written after the setjmp.
bool encode_png(int width, int rows, png_bytepp table, PngSink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in any libpng call below lands here. Both pointers were set before the setjmp and
    // not changed since, so they can still be freed.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, png_append, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(rows), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, table);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Rounds the row's bytes up to a multiple of 4: width 5 has 15 bytes and gives 16, width 4 has 12
// and stays 12.
std::size_t row_stride(int width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

std::vector<std::uint8_t> make_dib(const platform::gdi::Pixels& pixels, bool bottomUp) {
    // An empty picture becomes one black pixel: the block starts zeroed, and the loops below also
    // stop at the source's own size.
    const int width = pixels.width > 0 ? pixels.width : 1;
    const int height = pixels.height > 0 ? pixels.height : 1;
    const std::size_t stride = row_stride(width);
    const std::size_t size = kHeaderBytes + stride * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> block(size, 0);
    block[0] = 'B';
    block[1] = 'M';
    put32(&block[2], static_cast<std::uint32_t>(size));
    put32(&block[10], kHeaderBytes);
    put32(&block[14], 40);
    put32(&block[18], static_cast<std::uint32_t>(width));
    // A negative height is stored as its two's complement, which read_header casts back to a
    // signed int.
    put32(&block[22], static_cast<std::uint32_t>(bottomUp ? height : -height));
    put16(&block[26], 1);
    put16(&block[28], 24);
    for (int y = 0; y < height && y < pixels.height; ++y) {
        const int target = bottomUp ? height - 1 - y : y;
        std::uint8_t* out = &block[kHeaderBytes + stride * static_cast<std::size_t>(target)];
        const std::uint32_t* in = pixels.row(y);
        for (int x = 0; x < width && x < pixels.width; ++x) {
            // The pixel's lowest byte is blue and goes first; its top byte is dropped.
            out[3 * x + 0] = static_cast<std::uint8_t>(in[x]);
            out[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
        }
    }
    return block;
}

int write_bmp(const std::vector<std::uint8_t>& block, const std::string& path) {
    Header header;
    if (!read_header(block, header)) return 0;
    std::error_code error;
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), header.fileSize);
    return platform::fs::write_file_atomic(path, bytes, error) ? 1 : 0;
}

int write_png(std::vector<std::uint8_t>& block, const std::string& path) {
    Header header;
    if (!read_header(block, header)) return 0;
    const bool topDown = header.height < 0;
    const int rows = topDown ? -header.height : header.height;
    const std::size_t stride = row_stride(header.width);
    // The table points into the block, so the block must not be resized until encode_png returns.
    std::vector<png_bytep> table(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // Rows stored bottom-up are handed to the encoder top row first.
        const int source = topDown ? y : rows - 1 - y;
        std::uint8_t* row = &block[kHeaderBytes + stride * static_cast<std::size_t>(source)];
        // PNG wants red first. The swap is made in the caller's block, which holds red, green,
        // blue afterwards, even when encoding or writing fails.
        for (int x = 0; x < header.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        table[static_cast<std::size_t>(y)] = row;
    }

    PngSink sink;
    if (!encode_png(header.width, rows, table.data(), sink)) return 0;

    std::error_code error;
    return platform::fs::write_file_atomic(path, sink.bytes, error) ? 1 : 0;
}

}  // namespace shell::image
