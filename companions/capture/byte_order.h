#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <span>

// Unsigned fields of a capture file, read and written byte by byte in the order the
// file says, whatever the host's own. A capture mixes orders: its own headers are in
// the writer's order, the network headers inside them are big-endian.

template <std::unsigned_integral T>
T ReadUnsigned(std::span<const std::byte, sizeof(T)> bytes, std::endian order) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t index = order == std::endian::little ? sizeof(T) - 1 - i : i;
        value = static_cast<T>((value << 8) | std::to_integer<T>(bytes[index]));
    }
    return value;
}

template <std::unsigned_integral T>
void WriteUnsigned(std::span<std::byte, sizeof(T)> bytes, T value, std::endian order) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t index = order == std::endian::little ? i : sizeof(T) - 1 - i;
        bytes[index] = static_cast<std::byte>(value & 0xFFu);
        value = static_cast<T>(value >> 8);
    }
}

// The field of type T at `offset` in `bytes`, which must hold all of it.
template <std::unsigned_integral T>
T ReadAt(std::span<const std::byte> bytes, std::size_t offset, std::endian order) {
    return ReadUnsigned<T>(bytes.subspan(offset).template first<sizeof(T)>(), order);
}
