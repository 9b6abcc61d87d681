#include "companions/check/firewall_state.h"

#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// `ufw enable` writes ENABLED=yes into ufw.conf; ufw itself runs no process.
bool UfwEnabled(const fs::path& root) {
    std::ifstream in(root / "etc/ufw/ufw.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; });
        if (line.starts_with("ENABLED=")) {
            return line == "ENABLED=yes";
        }
    }
    return false;
}

bool FirewalldRunning(const fs::path& root) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator(root / "proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(process.path() / "comm");
        std::string name;
        if (std::getline(in, name) && name == "firewalld") {
            return true;
        }
    }
    return false;
}

}  // namespace

FirewallState ProbeFirewall(const fs::path& root) {
    FirewallState state;
    state.ufwEnabled = UfwEnabled(root);
    state.ufwProfileInstalled = IsFile(root / "etc/ufw/applications.d/dashmere");
    state.firewalldRunning = FirewalldRunning(root);
    state.firewalldServiceInstalled = IsFile(root / "usr/lib/firewalld/services/dashmere.xml") ||
                                      IsFile(root / "etc/firewalld/services/dashmere.xml");
    return state;
}
