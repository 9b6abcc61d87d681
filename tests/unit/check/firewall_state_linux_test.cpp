// What the checker reads of the firewalls here, from a root folder of the test's own.
#include "companions/check/firewall_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Each case writes its files under a fresh root and lists the six flags ProbeFirewall must report;
// a field a case leaves out keeps FirewallState's default, which the Nothing case pins as what an
// empty root yields.
TEST(ProbeFirewall, ReadsWhatIsEnabledRunningAndInstalled) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        FirewallState expected;
    };
    // Used as the text of etc/ufw/applications.d/dashmere in UfwEnabledWithProfile, where that
    // file beside an enabled ufw.conf sets ufwProfileInstalled.
    const std::string profile = "[Dashmere]\nports=40000/udp\n";
    // A proc/412/comm naming firewalld marks it running, while proc/1/comm naming systemd does
    // not; a service file under usr/lib or under etc counts as installed; the firewall-cmd cases
    // are shell scripts whose exit status answers the query: 0 allows, 1 refuses, and 11 leaves
    // firewalldAllows at its default.
    const Case cases[] = {
        {"Nothing", {}, {}},
        {"UfwInstalledButDisabled", {{"etc/ufw/ufw.conf", "ENABLED=no\n"}}, {}},
        {"UfwEnabledWithProfile",
         {{"etc/ufw/ufw.conf", "# set by ufw enable\nENABLED=yes\nLOGLEVEL=low\n"},
          {"etc/ufw/applications.d/dashmere", profile}},
         {.ufwEnabled = true, .ufwProfileInstalled = true}},
        {"FirewalldRunningWithService",
         {{"proc/412/comm", "firewalld\n"},
          {"proc/1/comm", "systemd\n"},
          {"usr/lib/firewalld/services/dashmere.xml", "<service/>"}},
         {.firewalldRunning = true, .firewalldServiceInstalled = true}},
        {"FirewalldServiceInEtcOnly",
         {{"proc/412/comm", "firewalld\n"}, {"etc/firewalld/services/dashmere.xml", "<service/>"}},
         {.firewalldRunning = true, .firewalldServiceInstalled = true}},
        {"FirewalldInstalledNotRunning",
         {{"proc/1/comm", "systemd\n"}, {"usr/lib/firewalld/services/dashmere.xml", "<service/>"}},
         {.firewalldServiceInstalled = true}},
        {"UfwRulesAllowTheProfile",
         {{"etc/ufw/ufw.conf", "ENABLED=yes\n"},
          {"etc/ufw/user.rules",
           "*filter\n### RULES ###\n\n"
           "### tuple ### allow udp 40000 0.0.0.0/0 any 0.0.0.0/0 Dashmere - in\n"
           "-A ufw-user-input -p udp --dport 40000 -j ACCEPT -m comment --comment "
           "'dapp_Dashmere'\n\n### END RULES ###\n"}},
         {.ufwEnabled = true, .ufwAllows = true}},
        {"UfwRulesWithoutThePort",
         {{"etc/ufw/ufw.conf", "ENABLED=yes\n"},
          {"etc/ufw/user.rules", "### tuple ### allow tcp 22 0.0.0.0/0 any 0.0.0.0/0 in\n"}},
         {.ufwEnabled = true, .ufwAllows = false}},
        // firewall-cmd answers its queries with its status: yes for the service here.
        {"FirewalldLetsTheServiceIn",
         {{"proc/412/comm", "firewalld\n"},
          {"usr/bin/firewall-cmd",
           "#!/bin/sh\n[ \"$1\" = --query-service=dashmere ] && exit 0\nexit 1\n"}},
         {.firewalldRunning = true, .firewalldAllows = true}},
        {"FirewalldLetsThePortIn",
         {{"proc/412/comm", "firewalld\n"},
          {"usr/bin/firewall-cmd",
           "#!/bin/sh\n[ \"$1\" = --query-port=40000/udp ] && exit 0\nexit 1\n"}},
         {.firewalldRunning = true, .firewalldAllows = true}},
        {"FirewalldLetsNeitherIn",
         {{"proc/412/comm", "firewalld\n"}, {"usr/bin/firewall-cmd", "#!/bin/sh\nexit 1\n"}},
         {.firewalldRunning = true, .firewalldAllows = false}},
        // No rights, no daemon: another status says nothing either way.
        {"FirewalldDoesNotAnswer",
         {{"proc/412/comm", "firewalld\n"}, {"usr/bin/firewall-cmd", "#!/bin/sh\nexit 11\n"}},
         {.firewalldRunning = true}},
    };
    // A fresh TemporaryFolder per case keeps the files of one case from reaching the next, and
    // SCOPED_TRACE puts the case name on every failure below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder root;
        for (const auto& [path, text] : c.files) {
            root.Write(path, text);
            // Only the fake firewall-cmd lives under usr/bin/; the permissions call replaces its
            // mode with owner read, write and execute so the script can be run.
            if (path.starts_with("usr/bin/")) {
                fs::permissions(root.Path() / path, fs::perms::owner_all);
            }
        }
        // The root is passed in, so the probe reads etc, usr and proc beneath it rather than the
        // machine's own.
        const FirewallState state = ProbeFirewall(root.Path());
        // Each flag is compared on its own so a failure names the one that differs.
        EXPECT_EQ(state.ufwEnabled, c.expected.ufwEnabled);
        EXPECT_EQ(state.ufwProfileInstalled, c.expected.ufwProfileInstalled);
        EXPECT_EQ(state.firewalldRunning, c.expected.firewalldRunning);
        EXPECT_EQ(state.firewalldServiceInstalled, c.expected.firewalldServiceInstalled);
        EXPECT_EQ(state.ufwAllows, c.expected.ufwAllows);
        EXPECT_EQ(state.firewalldAllows, c.expected.firewalldAllows);
    }
}

}  // namespace
