// host/shell/tests/image_export_test.cpp
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "host/shell/image_export.h"
#include "shell_fixture.h"

namespace {

// A 3 x 2 picture: 9 bytes of pixels per row, so every row is padded to 12.
platform::gdi::Pixels small_picture() {
    // Pixels are 0xAARRGGBB with the top row first; six different colours let a swapped channel,
    // row or column be noticed.
    platform::gdi::Pixels pixels;
    pixels.width = 3;
    pixels.height = 2;
    pixels.data = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,   // red, green, blue
                   0xFF102030, 0xFFFFFFFF, 0xFF000000};
    return pixels;
}

// Starts at the highest byte and shifts down to the lowest: 4E 00 00 00 gives 0x4E, which is 78.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

TEST(ImageExport, BmpFilesHoldPaddedBottomUpRowsOfBlueGreenRed) {
    const auto path = shell_test::data_dir() / "picture.bmp";
    ASSERT_EQ(shell::image::write_bmp(shell::image::make_dib(small_picture(), true), path.string()), 1);
    const std::string file = shell_test::read_file(path);
    // A 14-byte file header and a 40-byte picture header come before two rows of 12 bytes, 78 in
    // all.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(le32(file, 2), 78u);
    EXPECT_EQ(le32(file, 10), 54u);
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le32(file, 18), 3u);
    EXPECT_EQ(le32(file, 22), 2u);
    EXPECT_EQ(file[28], 24);
    // The first row in the file is the picture's bottom row.
    const std::string bottom("\x30\x20\x10\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00", 12);
    // The length is given because the text contains zero bytes, which would otherwise end it
    // early.
    const std::string top("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\x00\x00\x00", 12);
    EXPECT_EQ(file.substr(54, 12), bottom);
    EXPECT_EQ(file.substr(66, 12), top);
}

TEST(ImageExport, PngFilesDecodeToTheSamePixels) {
    const auto path = shell_test::data_dir() / "picture.png";
    auto block = shell::image::make_dib(small_picture(), false);
    // Offset 22 holds the height. A block made with false has it negative, which marks rows stored
    // top first.
    EXPECT_EQ(static_cast<std::int32_t>(block[22] | block[23] << 8 | block[24] << 16 | block[25] << 24), -2);
    ASSERT_EQ(shell::image::write_png(block, path.string()), 1);

    // The libpng reader wants a cleared structure with its version set before the file is opened.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    // Chosen between the two read calls: the buffer size on the next line and the decoding both
    // follow this format.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Red comes first and the top row leads, so the writer must have turned the block's blue-first
    // order round.
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 0x10, 0x20, 0x30, 255, 255, 255, 0, 0, 0}));
}

TEST(ImageExport, AFailedWriteIsReportedAndLeavesNoFile) {
    // The parent folder does not exist, so the file cannot be created.
    const auto missing = shell_test::data_dir() / "no such folder" / "picture";
    auto block = shell::image::make_dib(small_picture(), false);
    EXPECT_EQ(shell::image::write_png(block, missing.string() + ".png"), 0);
    EXPECT_EQ(shell::image::write_bmp(shell::image::make_dib(small_picture(), true), missing.string() + ".bmp"), 0);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    // A block whose header does not match its size is refused, not written.
    block.resize(60);
    // 60 bytes hold the headers and only 6 of the 24 pixel bytes the header promises.
    EXPECT_EQ(shell::image::write_bmp(block, (shell_test::data_dir() / "short.bmp").string()), 0);
    EXPECT_FALSE(std::filesystem::exists(shell_test::data_dir() / "short.bmp"));
}

}  // namespace
