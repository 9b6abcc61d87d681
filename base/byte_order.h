#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>

// Values of fixed-size types from and to bytes in a stated byte order, whatever the
// host's own: the datagram and the icon files are little-endian, network headers
// big-endian, and a capture file is in the order of the machine that wrote it.
// Integers, enumerations and floating-point values alike, all of them constexpr.

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a host of mixed byte order");

template <typename T>
concept ByteOrdered = std::is_arithmetic_v<T> || std::is_enum_v<T>;  // trivially copyable

// The value whose bytes are `bytes`, in `order`.
template <ByteOrdered T>
constexpr T Load(std::span<const std::byte, sizeof(T)> bytes, std::endian order) {
    std::array<std::byte, sizeof(T)> raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    if (order != std::endian::native) {
        std::reverse(raw.begin(), raw.end());
    }
    return std::bit_cast<T>(raw);
}

// Writes `value` into `bytes`, in `order`.
template <ByteOrdered T>
constexpr void Store(std::span<std::byte, sizeof(T)> bytes, T value, std::endian order) {
    auto raw = std::bit_cast<std::array<std::byte, sizeof(T)>>(value);
    if (order != std::endian::native) {
        std::reverse(raw.begin(), raw.end());
    }
    std::copy(raw.begin(), raw.end(), bytes.begin());
}

template <ByteOrdered T>
constexpr T LoadLittleEndian(std::span<const std::byte, sizeof(T)> bytes) {
    return Load<T>(bytes, std::endian::little);
}

template <ByteOrdered T>
constexpr T LoadBigEndian(std::span<const std::byte, sizeof(T)> bytes) {
    return Load<T>(bytes, std::endian::big);
}

template <ByteOrdered T>
constexpr void StoreLittleEndian(std::span<std::byte, sizeof(T)> bytes, T value) {
    Store<T>(bytes, value, std::endian::little);
}

template <ByteOrdered T>
constexpr void StoreBigEndian(std::span<std::byte, sizeof(T)> bytes, T value) {
    Store<T>(bytes, value, std::endian::big);
}

// The value at `offset` of `bytes`, which must hold all of it.
template <ByteOrdered T>
constexpr T LoadAt(std::span<const std::byte> bytes, std::size_t offset, std::endian order) {
    return Load<T>(bytes.subspan(offset).template first<sizeof(T)>(), order);
}

// The little-endian value at `offset` of `bytes`; none when `bytes` ends before it.
template <ByteOrdered T>
constexpr std::optional<T> LoadLittleEndianAt(std::span<const std::byte> bytes,
                                              std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    return LoadAt<T>(bytes, offset, std::endian::little);
}

// The same from a record of fixed size, where the field's place is checked when
// the program is compiled.
template <ByteOrdered T, std::size_t Offset, std::size_t Size>
constexpr T LoadLittleEndianAt(std::span<const std::byte, Size> record) {
    static_assert(Offset + sizeof(T) <= Size, "the field ends beyond the record");
    return LoadLittleEndian<T>(record.template subspan<Offset, sizeof(T)>());
}

// Writes `value` little-endian at `Offset` of a record of fixed size; the type is
// the value's own.
template <std::size_t Offset, ByteOrdered T, std::size_t Size>
constexpr void StoreLittleEndianAt(std::span<std::byte, Size> record, T value) {
    static_assert(Offset + sizeof(T) <= Size, "the field ends beyond the record");
    StoreLittleEndian<T>(record.template subspan<Offset, sizeof(T)>(), value);
}
