#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// The dotted decimal text of an IPv4 address, "a.b.c.d", from its four bytes in
// network order, without a heap: the window writes its sender's address on every
// datagram, and each program keeps it in the string type it uses.
class DottedIPv4 {
public:
    explicit DottedIPv4(const std::array<std::uint8_t, 4>& octets);

    std::string_view View() const { return {m_text.data(), m_size}; }

private:
    std::array<char, 15> m_text{};  // "255.255.255.255"
    std::size_t m_size = 0;
};

// The four bytes of the system's own address structure (in_addr), in network order.
template <typename SystemAddress>
std::array<std::uint8_t, 4> IPv4Octets(const SystemAddress& address) {
    static_assert(sizeof(SystemAddress) == 4 && std::is_trivially_copyable_v<SystemAddress>);
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &address, octets.size());
    return octets;
}
