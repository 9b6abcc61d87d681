#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One image of an icon file, top row first, each pixel 0xAARRGGBB with straight
// (not premultiplied) alpha.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The uncompressed 32-bit images of a .ico file, in the file's order. The other
// kinds (palette images, PNG-compressed ones) and anything malformed are left out,
// so an empty result means the caller needs a general image reader.
std::vector<IconImage> ReadIconFile(std::span<const std::byte> file);
