/*
 * Turns addresses into text. IPv4 goes through DottedIPv4, an endpoint becomes address:port, and
 * IPv6 becomes eight hex groups with its longest zero run compressed.
 */
#include "companions/common/address_text.h"

#include <charconv>

#include "base/ipv4_text.h"

std::string IPv4Text(const std::array<std::uint8_t, 4>& address) {
    return std::string(DottedIPv4(address).View());
}

std::string EndpointText(const Ipv4Endpoint& endpoint) {
    return IPv4Text(endpoint.address) + ":" + std::to_string(endpoint.port);
}

std::string IPv6Text(const std::array<std::uint8_t, 16>& address) {
    std::array<unsigned, 8> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Bytes pair high byte first, so {0x20,0x01} gives group 0x2001.
        groups[i] = (unsigned{address[2 * i]} << 8) | address[2 * i + 1];
    }
    // bestStart equal to 8 means no run qualifies, so the check in the output loop never matches.
    std::size_t bestStart = groups.size(), bestLength = 0;
    for (std::size_t i = 0; i < groups.size();) {
        std::size_t end = i;
        while (end < groups.size() && groups[end] == 0) {
            ++end;
        }
        // Strict > keeps the first of two runs of equal length.
        if (end - i >= 2 && end - i > bestLength) {
            bestStart = i;
            bestLength = end - i;
        }
        // A zero run jumps past its end; any other group advances by one.
        i = end == i ? i + 1 : end;
    }
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i == bestStart) {
            text += "::";
            // Adding bestLength - 1, plus the loop's ++i, skips the run. For ::1 the text is "::",
            // then "1" with no extra colon, since the text already ends in ':'.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && !text.ends_with(":")) {
            text += ':';
        }
        std::array<char, 4> digits{};
        // Hex with no leading zeros; a 16-bit group needs at most 4 digits, which the array holds.
        const auto end =
            std::to_chars(digits.data(), digits.data() + digits.size(), groups[i], 16).ptr;
        text.append(digits.data(), end);
    }
    return text;
}
