#include "companions/common/port_holder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace {

// The inodes of the sockets in a /proc/net/udp style table whose local port is
// `port`, whatever their local address. A line reads
//   "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
// with the local address as HEX-ADDRESS:HEX-PORT.
// Also notes in `otherUser` whether one of them belongs to a user other than this one.
void CollectInodes(const std::filesystem::path& table, std::uint16_t port,
                   std::set<std::string>& inodes, bool& otherUser) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos) {
            continue;
        }
        unsigned long localPort = 0;
        std::istringstream(local.substr(colon + 1)) >> std::hex >> localPort;
        if (localPort == port && inode != "0") {
            inodes.insert(inode);
            otherUser = otherUser || uid != std::to_string(geteuid());
        }
    }
}

std::string ProcessName(const std::filesystem::path& process) {
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

std::optional<PortHolder> FindUdpPortHolder(std::uint16_t port,
                                            const std::filesystem::path& procRoot) {
    // An IPv6 socket bound to the port holds the IPv4 port too, unless it is v6-only.
    std::set<std::string> inodes;
    bool otherUser = false;
    CollectInodes(procRoot / "net/udp", port, inodes, otherUser);
    CollectInodes(procRoot / "net/udp6", port, inodes, otherUser);
    if (inodes.empty()) {
        return std::nullopt;
    }

    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator(procRoot, error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Another user's descriptors are not listed to us: the iteration fails quietly.
        std::error_code unreadable;
        for (const auto& descriptor :
             std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            const std::string target = std::filesystem::read_symlink(descriptor, gone).string();
            if (!gone && target.starts_with("socket:[") && target.ends_with("]") &&
                inodes.contains(target.substr(8, target.size() - 9))) {
                return PortHolder{static_cast<std::uint32_t>(std::stoul(pid)),
                                  ProcessName(process.path()), PortHolder::Seen::Named};
            }
        }
    }
    // The socket is in this network namespace but no process here has it: either
    // another user's, whose descriptors root alone may read, or a process of
    // another PID namespace (a container sharing this network).
    const bool hidden = otherUser && geteuid() != 0;
    return PortHolder{
        0, {}, hidden ? PortHolder::Seen::AnotherUser : PortHolder::Seen::AnotherPidNamespace};
}
