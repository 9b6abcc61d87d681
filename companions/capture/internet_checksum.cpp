/*
 * Computes the Internet checksum in two steps: words are added with their carries folded back in,
 * then the sum is folded again and complemented.
 */
#include "companions/capture/internet_checksum.h"

std::uint32_t AddToInternetChecksum(std::uint32_t sum, std::span<const std::byte> bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto high = std::to_integer<std::uint32_t>(bytes[i]) << 8;
        const auto low = i + 1 < bytes.size() ? std::to_integer<std::uint32_t>(bytes[i + 1]) : 0;
        sum += high | low;
        // Folding as we go keeps the sum from overflowing however long the span.
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    return sum;
}

std::uint16_t FinishInternetChecksum(std::uint32_t sum) {
    // For example, a sum of 0x1FFFE folds to 0xFFFF, whose complement is 0.
    while (sum > 0xFFFFu) {
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum & 0xFFFFu);
}
