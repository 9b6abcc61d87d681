#include "companions/check/firewall_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "companions/check/firewall_rules.h"
#include "telemetry/gauge_packet.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How long firewall-cmd may take to answer (it asks the daemon over D-Bus).
constexpr auto kQueryPatience = std::chrono::seconds(5);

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

// The rules `ufw allow` added, where this user may read them.
std::optional<bool> UfwAllows(const fs::path& root) {
    std::ifstream in(root / "etc/ufw/user.rules");
    if (!in) {
        return std::nullopt;
    }
    // The file is ufw's own and small; a bound keeps a stranger one from filling memory.
    std::string rules(1 << 20, '\0');
    in.read(rules.data(), static_cast<std::streamsize>(rules.size()));
    rules.resize(static_cast<std::size_t>(in.gcount()));
    return UfwRulesAllow(rules, kGaugePort);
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

// The exit status of `program argument`, its output and input on /dev/null; none
// when it cannot run or does not end in time (it is then ended).
std::optional<int> StatusOf(const fs::path& program, const std::string& argument) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int descriptor : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                         descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    const std::string path = program.string();
    std::string first = path;
    std::string second = argument;
    char* arguments[] = {first.data(), second.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + kQueryPatience;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

// firewall-cmd's queries answer with their status: 0 yes, 1 no; anything else
// (no rights, no daemon) says nothing.
std::optional<bool> FirewalldAllows(const fs::path& root) {
    const fs::path command = root / "usr/bin/firewall-cmd";
    if (!IsFile(command)) {
        return std::nullopt;
    }
    bool answered = false;
    for (const std::string& query : {std::string("--query-service=dashmere"),
                                     "--query-port=" + std::to_string(kGaugePort) + "/udp"}) {
        const auto status = StatusOf(command, query);
        if (status == 0) {
            return true;
        }
        answered = answered || status == 1;
    }
    return answered ? std::optional<bool>(false) : std::nullopt;
}

}  // namespace

FirewallState ProbeFirewall(const fs::path& root) {
    FirewallState state;
    state.ufwEnabled = UfwEnabled(root);
    state.ufwProfileInstalled = IsFile(root / "etc/ufw/applications.d/dashmere");
    if (state.ufwEnabled) {
        state.ufwAllows = UfwAllows(root);
    }
    state.firewalldRunning = FirewalldRunning(root);
    state.firewalldServiceInstalled = IsFile(root / "usr/lib/firewalld/services/dashmere.xml") ||
                                      IsFile(root / "etc/firewalld/services/dashmere.xml");
    if (state.firewalldRunning) {
        state.firewalldAllows = FirewalldAllows(root);
    }
    return state;
}
