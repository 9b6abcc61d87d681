/*
 * Builds .ico files in memory, little-endian byte by byte, and checks what ReadIconFile makes of
 * them. 32-bit images come back top row first. The AND mask sets alpha when every pixel's alpha is
 * zero. Other kinds of image are skipped, and damaged files yield only the images that are whole.
 */
#include "platform/common/icon_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void Put16(std::vector<std::byte>& out, std::uint16_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>(value >> 8));
}
void Put32(std::vector<std::byte>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

struct TestImage {
    int width = 2;
    int height = 2;
    std::uint16_t bitsPerPixel = 32;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> bottomUpPixels;  // as stored: bottom row first
    std::vector<std::uint8_t> maskRows;         // one 4-byte row per pixel row, bottom first
};

// A .ico file with one entry per image, laid out as the format has it.
std::vector<std::byte> IconFile(const std::vector<TestImage>& images) {
    std::vector<std::vector<std::byte>> bodies;
    for (const TestImage& image : images) {
        std::vector<std::byte> body;
        // A 40-byte bitmap header whose height is doubled, because an icon counts colour rows and
        // mask rows together; then one plane, the bit depth and the compression.
        Put32(body, 40);
        Put32(body, static_cast<std::uint32_t>(image.width));
        Put32(body, static_cast<std::uint32_t>(image.height * 2));
        Put16(body, 1);
        Put16(body, image.bitsPerPixel);
        Put32(body, image.compression);
        for (int i = 0; i < 5; ++i) {
            Put32(body, 0);
        }
        for (const std::uint32_t pixel : image.bottomUpPixels) {
            Put32(body, pixel);
        }
        for (const std::uint8_t bits : image.maskRows) {
            body.push_back(static_cast<std::byte>(bits));
        }
        bodies.push_back(std::move(body));
    }
    std::vector<std::byte> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<std::uint16_t>(images.size()));
    // Bodies follow the 6-byte file header and one 16-byte entry per image, so a single image's
    // body starts at 22.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Width and height take one byte each in the entry, so a width of 300 is stored here as 44
        // while the body's header keeps 300.
        file.push_back(static_cast<std::byte>(images[i].width));
        file.push_back(static_cast<std::byte>(images[i].height));
        Put16(file, 0);
        Put16(file, 1);
        Put16(file, images[i].bitsPerPixel);
        Put32(file, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const auto& body : bodies) {
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

const TestImage kTwoByTwo{2,
                          2,
                          32,
                          0,
                          {0x80102030, 0xFF405060,   // bottom row
                           0x00000000, 0x7F708090},  // top row
                          {0, 0, 0, 0, 0, 0, 0, 0}};

TEST(IconFileTest, ReadsThirtyTwoBitImagesTopRowFirst) {
    const std::vector<IconImage> images = ReadIconFile(IconFile({kTwoByTwo}));
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].width, 2);
    EXPECT_EQ(images[0].height, 2);
    // The stored bottom row comes second, so the top row's two pixels lead the result.
    EXPECT_EQ(images[0].pixels,
              (std::vector<std::uint32_t>{0x00000000, 0x7F708090, 0x80102030, 0xFF405060}));
}

TEST(IconFileTest, WithoutAlphaTheMaskSaysWhatIsTransparent) {
    TestImage opaque = kTwoByTwo;
    opaque.bottomUpPixels = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    opaque.maskRows = {0x40, 0, 0, 0,   // bottom row: its right pixel transparent
                       0x80, 0, 0, 0};  // top row: its left pixel transparent
    const std::vector<IconImage> images = ReadIconFile(IconFile({opaque}));
    ASSERT_EQ(images.size(), 1U);
    // Where the mask bit is clear the pixel gains full alpha, and where it is set the pixel
    // becomes all zero; a row's high bit is its left pixel.
    EXPECT_EQ(images[0].pixels,
              (std::vector<std::uint32_t>{0x00000000, 0xFFA0B0C0, 0xFF102030, 0x00000000}));
}

TEST(IconFileTest, LeavesOutWhatItDoesNotRead) {
    TestImage palette = kTwoByTwo;
    palette.bitsPerPixel = 8;
    TestImage compressed = kTwoByTwo;
    compressed.compression = 3;
    TestImage wide = kTwoByTwo;
    wide.width = 300;
    const std::vector<IconImage> images =
        ReadIconFile(IconFile({palette, compressed, wide, kTwoByTwo}));
    // Only the last image is a plain, uncompressed 32-bit one; the others are dropped without
    // stopping the read.
    ASSERT_EQ(images.size(), 1U) << "only the plain 32-bit image";
    EXPECT_EQ(images[0].pixels.size(), 4U);
}

// `file` with one byte changed.
std::vector<std::byte> With(std::vector<std::byte> file, std::size_t at, std::uint8_t value) {
    // at() throws on an index past the end, so a case with a bad offset fails loudly.
    file.at(at) = static_cast<std::byte>(value);
    return file;
}

// Byte 2 is the file type, byte 4 is the entry count's low byte, and byte 6 + 12 starts the first
// entry's offset field, so 0x7F in that field's third byte moves the offset far past the file. A
// count of 255 with one entry present still gives that one image.
TEST(IconFileTest, MalformedFilesGiveWhatIsWhole) {
    const std::vector<std::byte> good = IconFile({kTwoByTwo});
    const struct {
        const char* what;
        std::vector<std::byte> file;
        std::size_t images;
    } cases[] = {
        {"empty", {}, 0},
        {"directory only", {good.begin(), good.begin() + 6}, 0},
        {"image cut short", {good.begin(), good.end() - 1}, 0},
        {"a cursor file", With(good, 2, 2), 0},
        {"offset beyond the file", With(good, 6 + 12 + 2, 0x7F), 0},
        {"more entries than the file holds", With(good, 4, 0xFF), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadIconFile(c.file).size(), c.images);
    }
}

}  // namespace
