/*
 * Table-driven tests for two firewall-listing checks, each given the listing text and port 40000.
 * UfwRulesAllow reads the tuple summary lines of a ufw rules file and returns a plain bool.
 * NetshRulesAllow reads netsh rule blocks and returns an optional bool, where nullopt means the
 * listing gave no verdict. Each case runs under SCOPED_TRACE, so a failure names its case.
 */
#include "companions/check/firewall_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A rule counts only if it is an incoming allow for udp or any protocol and its port field covers
// 40000. Logging, an interface suffix, a source network or a profile name do not change the
// result.
TEST(UfwRulesAllow, FindsAnAllowRuleForTheProfileOrThePort) {
    struct Case {
        std::string name;
        std::string tuple;  // after "### tuple ###"
        bool allows;
    };
    // Ranges are inclusive: 39000:41000 covers 40000, while 30000:39999 stops one short. A
    // truncated tuple such as "allow udp 40000" must give false rather than match.
    const Case cases[] = {
        {"Profile", "allow udp 40000 0.0.0.0/0 any 0.0.0.0/0 Dashmere - in", true},
        {"Port", "allow udp 40000 0.0.0.0/0 any 0.0.0.0/0 in", true},
        {"PortAnyProtocol", "allow any 40000 0.0.0.0/0 any 0.0.0.0/0 in", true},
        {"PortFromOneNetwork", "allow udp 40000 0.0.0.0/0 any 192.168.1.0/24 in", true},
        {"Logged", "allow_log udp 40000 0.0.0.0/0 any 0.0.0.0/0 in", true},
        {"OnOneInterface", "allow udp 40000 0.0.0.0/0 any 0.0.0.0/0 in_eth0", true},
        {"Range", "allow udp 39000:41000 0.0.0.0/0 any 0.0.0.0/0 in", true},
        {"List", "allow udp 22,40000 0.0.0.0/0 any 0.0.0.0/0 in", true},
        {"Tcp", "allow tcp 40000 0.0.0.0/0 any 0.0.0.0/0 in", false},
        {"AnotherPort", "allow udp 40001 0.0.0.0/0 any 0.0.0.0/0 in", false},
        {"RangeBelow", "allow udp 30000:39999 0.0.0.0/0 any 0.0.0.0/0 in", false},
        {"Denied", "deny udp 40000 0.0.0.0/0 any 0.0.0.0/0 in", false},
        {"Outgoing", "allow udp 40000 0.0.0.0/0 any 0.0.0.0/0 out", false},
        {"AnotherProfile", "allow tcp 22 0.0.0.0/0 any 0.0.0.0/0 OpenSSH - in", false},
        {"Cut", "allow udp 40000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each tuple is wrapped in a minimal rules file: a filter header, the RULES markers, and
        // the summary line followed by its iptables line.
        const std::string rules = "*filter\n### RULES ###\n\n### tuple ### " + c.tuple +
                                  "\n-A ufw-user-input -j ACCEPT\n\n### END RULES ###\n";
        EXPECT_EQ(UfwRulesAllow(rules, 40000), c.allows);
    }
    EXPECT_FALSE(UfwRulesAllow("", 40000));
    // Only ufw's summary lines count, not a comment that looks like one.
    EXPECT_FALSE(
        UfwRulesAllow("# ### tuple ### allow udp 40000 0.0.0.0/0 any 0.0.0.0/0 in\n", 40000));
}

// Builds one rule block in netsh's English layout, with CRLF line endings and aligned labels. Only
// the enabled, direction, protocol, local port and action values vary.
std::string NetshRule(const std::string& enabled, const std::string& direction,
                      const std::string& protocol, const std::string& port,
                      const std::string& action) {
    return "\r\nRule Name:                            Dashmere\r\n"
           "----------------------------------------------------------------------\r\n"
           "Enabled:                              " +
           enabled +
           "\r\n"
           "Direction:                            " +
           direction +
           "\r\n"
           "Profiles:                             Domain,Private,Public\r\n"
           "Grouping:                             \r\n"
           "LocalIP:                              Any\r\n"
           "RemoteIP:                             Any\r\n"
           "Protocol:                             " +
           protocol +
           "\r\n"
           "LocalPort:                            " +
           port +
           "\r\n"
           "RemotePort:                           Any\r\n"
           "Edge traversal:                       No\r\n"
           "Action:                               " +
           action + "\r\n";
}

TEST(NetshRulesAllow, NeedsAnEnabledInboundAllowRuleForThePort) {
    struct Case {
        std::string name;
        std::string listing;
        std::optional<bool> allows;
    };
    // "OneOfTwoAllows" shows that a later enabled rule still counts after a disabled one. "Allows"
    // adds a trailing "Ok." line, which must not change the result.
    const Case cases[] = {
        {"Allows", NetshRule("Yes", "In", "UDP", "40000", "Allow") + "Ok.\r\n", true},
        {"AnyPort", NetshRule("Yes", "In", "UDP", "Any", "Allow"), true},
        {"PortRange", NetshRule("Yes", "In", "UDP", "39000-41000", "Allow"), true},
        {"Disabled", NetshRule("No", "In", "UDP", "40000", "Allow"), false},
        {"Blocks", NetshRule("Yes", "In", "UDP", "40000", "Block"), false},
        {"Outbound", NetshRule("Yes", "Out", "UDP", "40000", "Allow"), false},
        {"Tcp", NetshRule("Yes", "In", "TCP", "40000", "Allow"), false},
        {"AnotherPort", NetshRule("Yes", "In", "UDP", "40001", "Allow"), false},
        {"OneOfTwoAllows",
         NetshRule("No", "In", "UDP", "40000", "Allow") +
             NetshRule("Yes", "In", "UDP", "40000", "Allow"),
         true},
        // Another language's words: the check cannot tell.
        {"NotInEnglish", "\r\nNom de la r\xe8gle:   Dashmere\r\nActiv\xe9:   Oui\r\n",
         std::nullopt},
        {"NoRule", "No rules match the specified criteria.\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value is an optional, so nullopt and false count as different results here.
        EXPECT_EQ(NetshRulesAllow(c.listing, 40000), c.allows);
    }
}

}  // namespace
