/*
 * Collects dotted IPv4 addresses in first-seen order, skipping the whole 127.x.x.x loopback block
 * and any address already listed.
 */
#include "companions/check/local_addresses.h"

#include <algorithm>

#include "companions/common/address_text.h"

void AddReachableAddress(std::vector<std::string>& addresses,
                         const std::array<std::uint8_t, 4>& octets) {
    if (octets[0] == 127) {
        return;
    }
    std::string text = IPv4Text(octets);
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
        addresses.push_back(std::move(text));
    }
}
