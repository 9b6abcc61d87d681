/*
 * Lists this machine's interface addresses with getifaddrs and passes each IPv4 one to
 * AddReachableAddress. The result is an empty list when the interfaces cannot be read.
 */
#include "companions/check/local_addresses.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <ifaddrs.h>
#include <netinet/in.h>

#include "base/ipv4_text.h"

namespace {

struct InterfaceListDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

std::vector<std::string> LocalIPv4Addresses() {
    ifaddrs* found = nullptr;
    if (getifaddrs(&found) != 0) {
        return {};
    }
    // The unique_ptr frees the list on every path out, only after the loop has read it.
    const std::unique_ptr<ifaddrs, InterfaceListDeleter> interfaces(found);

    std::vector<std::string> addresses;
    for (const ifaddrs* entry = found; entry != nullptr; entry = entry->ifa_next) {
        // Interfaces without an address, or with another family such as IPv6, are skipped.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        sockaddr_in address{};
        std::copy_n(reinterpret_cast<const std::byte*>(entry->ifa_addr), sizeof address,
                    reinterpret_cast<std::byte*>(&address));
        AddReachableAddress(addresses, IPv4Octets(address.sin_addr));
    }
    return addresses;
}
