#pragma once

#include <cstddef>
#include <span>

// Icon 128 as a complete .ico file, compiled into the program.
std::span<const std::byte> EmbeddedMainIcon();
