/*
 * Reads the .ico directory, then decodes each entry that is an uncompressed 32-bit bitmap into
 * top-down 0xAARRGGBB pixels, applying the AND mask when no pixel carries alpha. Entries that fail
 * the checks are skipped; an entry pointing outside the file stops the scan.
 */
#include "platform/common/icon_file.h"

#include <optional>

#include "base/byte_order.h"

namespace {

// The directory header holds reserved, type and count, 2 bytes each. Each entry after it is 16
// bytes, with the image size at offset 8 and the image offset at 12.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;  // the bitmap info header of a .ico image
constexpr std::uint32_t kUncompressed = 0;
constexpr int kLargestSide = 256;

std::optional<IconImage> ReadImage(std::span<const std::byte> image) {
    if (image.size() < kInfoHeaderSize) {
        return std::nullopt;
    }
    const auto headerSize = LoadLittleEndianAt<std::uint32_t>(image, 0);
    const auto width = LoadLittleEndianAt<std::int32_t>(image, 4);
    const auto doubledHeight = LoadLittleEndianAt<std::int32_t>(image, 8);  // colours, then mask
    const auto bitsPerPixel = LoadLittleEndianAt<std::uint16_t>(image, 14);
    const auto compression = LoadLittleEndianAt<std::uint32_t>(image, 16);
    if (!headerSize || *headerSize != kInfoHeaderSize || !width || !doubledHeight ||
        !bitsPerPixel || *bitsPerPixel != 32 || !compression || *compression != kUncompressed) {
        return std::nullopt;
    }
    // The header height counts the colour rows and the mask rows together, so half of it is the
    // image height: 64 gives 32 rows.
    const int height = *doubledHeight / 2;
    if (*width <= 0 || *width > kLargestSide || height <= 0 || height > kLargestSide) {
        return std::nullopt;
    }
    const auto columns = static_cast<std::size_t>(*width);
    const auto rows = static_cast<std::size_t>(height);
    const std::size_t colourRowBytes = columns * 4;
    // Mask rows are 1 bit per pixel, padded to 4 bytes: 20 columns take (20 + 31) / 32 * 4 = 4
    // bytes.
    const std::size_t maskRowBytes = (columns + 31) / 32 * 4;
    const std::size_t colourBytes = colourRowBytes * rows;
    // The earlier size check means this subtraction cannot wrap. The colour rows and every mask
    // row must fit after the 40-byte header.
    if (image.size() - kInfoHeaderSize < colourBytes + maskRowBytes * rows) {
        return std::nullopt;
    }
    const std::span<const std::byte> colours = image.subspan(kInfoHeaderSize, colourBytes);
    const std::span<const std::byte> mask = image.subspan(kInfoHeaderSize + colourBytes);

    IconImage result{*width, height, std::vector<std::uint32_t>(columns * rows)};
    bool anyAlpha = false;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t fromBottom = rows - 1 - row;  // rows are stored bottom up
        for (std::size_t column = 0; column < columns; ++column) {
            // Blue, green, red, alpha in memory: 0xAARRGGBB read as little-endian.
            const std::uint32_t pixel = *LoadLittleEndianAt<std::uint32_t>(
                colours, fromBottom * colourRowBytes + column * 4);
            // One nonzero alpha byte anywhere means the alpha channel is used and the mask is
            // ignored.
            anyAlpha = anyAlpha || (pixel >> 24) != 0;
            result.pixels[row * columns + column] = pixel;
        }
    }
    if (!anyAlpha) {
        // An image without alpha: the mask says which pixels are transparent.
        for (std::size_t row = 0; row < rows; ++row) {
            const std::size_t fromBottom = rows - 1 - row;
            for (std::size_t column = 0; column < columns; ++column) {
                const auto bits =
                    std::to_integer<unsigned>(mask[fromBottom * maskRowBytes + column / 8]);
                // Mask bits run from the most significant bit: column 10 reads bit 7 - 2 = 5 of
                // byte 1.
                const bool transparent = ((bits >> (7 - column % 8)) & 1U) != 0;
                std::uint32_t& pixel = result.pixels[row * columns + column];
                pixel = transparent ? 0 : (pixel | 0xFF000000U);
            }
        }
    }
    return result;
}

}  // namespace

std::vector<IconImage> ReadIconFile(std::span<const std::byte> file) {
    std::vector<IconImage> images;
    const auto reserved = LoadLittleEndianAt<std::uint16_t>(file, 0);
    const auto type = LoadLittleEndianAt<std::uint16_t>(file, 2);
    const auto count = LoadLittleEndianAt<std::uint16_t>(file, 4);
    // Type 1 marks an icon. A cursor file (type 2) or a file too short for the header yields no
    // images.
    if (!reserved || *reserved != 0 || !type || *type != 1 || !count) {
        return images;
    }
    for (std::size_t entry = 0; entry < *count; ++entry) {
        const std::size_t at = kDirectorySize + entry * kEntrySize;
        const auto size = LoadLittleEndianAt<std::uint32_t>(file, at + 8);
        const auto offset = LoadLittleEndianAt<std::uint32_t>(file, at + 12);
        // The offset is checked before the subtraction so a bad entry cannot wrap. A truncated
        // directory or an out-of-range image ends the loop and keeps the images already read.
        if (!size || !offset || *offset > file.size() || file.size() - *offset < *size) {
            break;
        }
        if (auto image = ReadImage(file.subspan(*offset, *size))) {
            images.push_back(std::move(*image));
        }
    }
    return images;
}
