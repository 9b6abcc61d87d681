// <winsock2.h> before <windows.h>, which would otherwise bring the older sockets header.
#include <winsock2.h>

#include <iphlpapi.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/ipv4_text.h"
#include "companions/check/local_addresses.h"

namespace {

// The adapters with their IPv4 addresses, or nothing when the list cannot be read.
// IP_ADAPTER_ADDRESSES storage: the list's entries point into it and at each other.
std::optional<std::vector<ULONGLONG>> AdapterList() {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    // The list can grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<ULONGLONG> storage(size / sizeof(ULONGLONG) + 1);
        size = static_cast<ULONG>(storage.size() * sizeof(ULONGLONG));
        const ULONG status =
            GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data()), &size);
        if (status == ERROR_SUCCESS) {
            return storage;
        }
        if (status != ERROR_BUFFER_OVERFLOW) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> LocalIPv4Addresses() {
    const auto storage = AdapterList();
    if (!storage) {
        return {};
    }
    std::vector<std::string> addresses;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(storage->data());
         adapter != nullptr; adapter = adapter->Next) {
        // An adapter that is down or unplugged keeps its address but receives nothing.
        if (adapter->OperStatus != IfOperStatusUp) {
            continue;
        }
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKET_ADDRESS& socketAddress = unicast->Address;
            if (socketAddress.lpSockaddr == nullptr ||
                socketAddress.lpSockaddr->sa_family != AF_INET) {
                continue;
            }
            sockaddr_in address{};
            std::memcpy(&address, socketAddress.lpSockaddr, sizeof address);
            AddReachableAddress(addresses, IPv4Octets(address.sin_addr));
        }
    }
    return addresses;
}
