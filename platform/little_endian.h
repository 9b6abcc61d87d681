#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

// The value of type T whose bytes start at `offset` of `bytes`, least significant
// first, whatever the host's byte order; none when `bytes` ends before the value.
template <typename T>
std::optional<T> ReadLittleEndian(std::span<const std::byte> bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    std::array<std::byte, sizeof(T)> raw;
    std::memcpy(raw.data(), bytes.data() + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(raw.begin(), raw.end());
    }
    return std::bit_cast<T>(raw);
}

// The same from a record of fixed size, where the field's place is checked when
// the program is compiled.
template <typename T, std::size_t Offset, std::size_t Size>
T ReadLittleEndian(std::span<const std::byte, Size> record) {
    static_assert(Offset + sizeof(T) <= Size, "the field ends beyond the record");
    return *ReadLittleEndian<T>(std::span<const std::byte>(record), Offset);
}
