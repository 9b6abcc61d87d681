#include "companions/check/check_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "companions/check/local_addresses.h"
#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_flags.h"
#include "tests/support/text_lines.h"

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const SenderAddress kSenderA{{127, 0, 0, 1}, 51234};
const SenderAddress kSenderB{{192, 168, 1, 5}, 40001};

std::vector<std::byte> Bytes(std::size_t size) {
    return std::vector<std::byte>(size, std::byte{0x5A});
}

std::vector<std::byte> Datagram(const GaugePacket& packet) {
    const auto bytes = EncodeGaugeDatagram(packet);
    return {bytes.begin(), bytes.end()};
}

void Add(SenderTally& tally, const SenderAddress& sender, const std::vector<std::byte>& payload,
         Time when = Time{}) {
    tally.Add(sender, payload.size(), payload, when);
}

struct SizeCase {
    std::size_t size;
    std::string meaning;
};

TEST(SizeMeaning, SaysWhatTheWindowDoesWithEachSize) {
    const std::string ignored = "not this format, and ignored.";
    const SizeCase cases[] = {
        {92, "the window shows them."},
        {96,
         "4 bytes longer than the 92 the window takes, so it ignores them whole.\n"
         "  The sender probably appends an identifier: switch that off in its output "
         "settings."},
        {91, ignored},
        {93, ignored},
        {0, ignored},
        {184, ignored},  // two datagrams' worth in one
        {65507, ignored},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(SizeMeaning(c.size), c.meaning) << c.size << " bytes";
    }
}

struct ExitCase {
    std::string name;
    std::vector<std::size_t> sizes;
    int status;
};

TEST(CheckExitStatus, FollowsWhatArrived) {
    const ExitCase cases[] = {
        {"Nothing", {}, kExitNothing},
        {"OneOf92", {92}, kExitGaugeDatagrams},
        {"IdentifierAppended", {96, 96}, kExitOtherSizesOnly},
        {"ShortOnly", {91}, kExitOtherSizesOnly},
        {"EmptyDatagram", {0}, kExitOtherSizesOnly},
        {"OneOf92AmongOthers", {96, 91, 92, 96}, kExitGaugeDatagrams},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (const std::size_t size : c.sizes) {
            Add(tally, kSenderA, Bytes(size));
        }
        EXPECT_EQ(CheckExitStatus(tally), c.status);
    }
}

class CheckReportOfArrivals : public testing::Test {
protected:
    void SetUp() override {
        GaugePacket first;
        first.Time = 100;
        GaugePacket last;
        last.Time = 250;
        last.Car = u"AB\u00E9";
        last.Gear = 3;
        last.Speed = 10.0f;
        last.RPM = 850.5f;
        last.Fuel = 0.5f;
        last.EngTemp = -5.25f;
        last.Flags =
            gauge_flags::kShiftLight | gauge_flags::kHeadlights | gauge_flags::kKilometres | 0x3C00;

        const Time start{std::chrono::seconds(1'700'000'000)};
        // A sends 92-byte datagrams at 60/s, B a 96-byte one first, then the last 92.
        for (int i = 0; i < 61; ++i) {
            Add(m_tally, kSenderA, Datagram(first), start + i * 1000ms / 60);
        }
        Add(m_tally, kSenderB, Bytes(96), start);
        Add(m_tally, kSenderB, Bytes(91), start + 1s);
        Add(m_tally, kSenderB, Datagram(last), start + 2s);
        m_report = FormatCheckReport(m_tally, {10.04s, false, {"10.0.0.7"}, HostSystem::Linux});
    }

    SenderTally m_tally;
    std::string m_report;
};

TEST_F(CheckReportOfArrivals, ListsEachSenderOnAnAlignedRow) {
    const std::vector<std::string> lines = Lines(m_report);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Listened on 0.0.0.0:40000 for 10.0 s.");
    EXPECT_EQ(lines[2], "From               Datagrams    Rate  Sizes");
    EXPECT_EQ(lines[3], "127.0.0.1:51234           61  60.0/s  61 of 92 bytes");
    EXPECT_EQ(lines[4],
              "192.168.1.5:40001          3   1.0/s  1 of 91 bytes, 1 of 92 bytes, "
              "1 of 96 bytes");
}

TEST_F(CheckReportOfArrivals, ExplainsEachSizeSeenOnce) {
    for (const std::size_t size : {std::size_t{91}, std::size_t{92}, std::size_t{96}}) {
        const std::string line = std::to_string(size) + " bytes: " + SizeMeaning(size) + "\n";
        const std::size_t at = m_report.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(m_report.find(line, at + 1), std::string::npos) << line;
    }
}

TEST_F(CheckReportOfArrivals, ShowsTheLastReadoutAsTheWindowWould) {
    const std::string expected =
        "The last datagram of 92 bytes, from 192.168.1.5:40001, shows:\n"
        "Time: 250 ms\n"
        "Car: AB\xC3\xA9\n"
        "Gear: 3\n"
        "Speed: 36.000000 kmh\n"
        "RPM: 850.500000\n"
        "Turbo: 0.000000 BAR\n"
        "Fuel: 50.000000 %\n"
        "Engine: -5.250000 C\n"
        "Oil: 0.000000 BAR\n"
        "Throttle: 0.000000 %\n"
        "Brake: 0.000000 %\n"
        "Clutch: 0.000000 %\n"
        "Marks on: Headlights, Shift light, KM\n";
    EXPECT_TRUE(Contains(m_report, expected)) << m_report;
}

TEST_F(CheckReportOfArrivals, EndsWithTheVerdict) {
    EXPECT_TRUE(
        m_report.ends_with("\nVerdict: the window would show these datagrams (62 "
                           "datagrams of 92 bytes).\nIt ignores the 2 of other sizes.\n"))
        << m_report;
    EXPECT_FALSE(Contains(m_report, "firewall"));
}

TEST(CheckReport, ListsTheBusiestSendersAndSumsTheRest) {
    SenderTally tally;
    std::int64_t total = 0;
    for (std::uint8_t i = 1; i <= 25; ++i) {
        for (int n = 0; n < i; ++n) {
            Add(tally, {{10, 0, 0, i}, 7}, Bytes(91), Time{} + n * 1s);
            ++total;
        }
    }
    const std::string report = FormatCheckReport(tally, {10s, false, {}, HostSystem::Linux});
    const std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[2].substr(0, 4), "From");
    EXPECT_TRUE(lines[3].starts_with("10.0.0.25:7 ")) << lines[3];
    EXPECT_TRUE(lines[12].starts_with("10.0.0.16:7 ")) << lines[12];
    const std::int64_t shown = (16 + 25) * 10 / 2;
    EXPECT_EQ(lines[13],
              "and 15 more senders, with " + std::to_string(total - shown) + " datagrams");
}

// A single datagram has no rate: its column is left empty, not a dash or "-/s".
TEST(CheckReport, LeavesTheRateOutWhereThereIsNoSpanToMeasure) {
    SenderTally tally;
    Add(tally, kSenderA, Bytes(91));
    Add(tally, kSenderB, Bytes(91), Time{} + 1s);
    Add(tally, kSenderB, Bytes(91), Time{} + 1s);
    const std::vector<std::string> lines =
        Lines(FormatCheckReport(tally, {1s, false, {}, HostSystem::Linux}));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "192.168.1.5:40001          2        2 of 91 bytes");
    EXPECT_EQ(lines[4], "127.0.0.1:51234            1        1 of 91 bytes");
}

// The car's name is the sender's bytes: a terminal must not obey them.
TEST(CheckReport, EscapesTheControlCharactersASenderPutsInTheCarName) {
    struct Case {
        std::u16string car;
        std::string shown;
    };
    const Case cases[] = {
        {u"\x1b[8m", "Car: \\x1b[8m\n"},
        {u"A\rB", "Car: A\\x0dB\n"},
        {u"\u009b2J", "Car: \\x9b2J\n"},
        {u"\x7f\u00e9", "Car: \\x7f\xC3\xA9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        GaugePacket packet;
        packet.Car = c.car;
        SenderTally tally;
        Add(tally, kSenderA, Datagram(packet));
        const std::string report = FormatCheckReport(tally, {1s, false, {}, HostSystem::Linux});
        EXPECT_TRUE(Contains(report, c.shown)) << report;
        EXPECT_FALSE(Contains(report, "\x1b")) << report;
    }
}

TEST(CheckReport, WarnsOfWhatTheWindowDoesWithTwoSendersOrAFastOne) {
    const SenderAddress c{{10, 0, 0, 3}, 3};
    struct Sent {
        SenderAddress sender;
        int count;
        Time start;
        std::chrono::microseconds every;
    };
    struct Case {
        std::string name;
        std::vector<Sent> sent;
        bool twoSenders;
        std::vector<std::string> fast;  // the senders named as faster than 100/s
    };
    const Time t{std::chrono::seconds(1'700'000'000)};
    const Case cases[] = {
        {"OneAt60", {{kSenderA, 61, t, 16667us}}, false, {}},
        {"OneAt100", {{kSenderA, 101, t, 10000us}}, false, {}},
        {"OneAt200", {{kSenderA, 201, t, 5000us}}, false, {"127.0.0.1:51234 sends 200.0/s"}},
        {"TwoAtOnce", {{kSenderA, 61, t, 16667us}, {kSenderB, 31, t + 200ms, 33333us}}, true, {}},
        {"OneAfterTheOther",
         {{kSenderA, 61, t, 16667us}, {kSenderB, 61, t + 2s, 16667us}},
         false,
         {}},
        {"ThreeAtOnceOneFast",
         {{kSenderA, 61, t, 16667us}, {kSenderB, 61, t, 16667us}, {c, 1001, t, 1000us}},
         true,
         {"10.0.0.3:3 sends 1000.0/s"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SenderTally tally;
        for (const Sent& sent : k.sent) {
            for (int i = 0; i < sent.count; ++i) {
                Add(tally, sent.sender, Datagram(GaugePacket{}), sent.start + i * sent.every);
            }
        }
        const std::string report = FormatCheckReport(tally, {10s, false, {}, HostSystem::Linux});
        EXPECT_EQ(Contains(report, "its readout will alternate between them"), k.twoSenders)
            << report;
        if (k.twoSenders) {
            std::string names = SenderText(kSenderA) + " and " + SenderText(kSenderB);
            if (k.sent.size() == 3) {
                names =
                    SenderText(kSenderA) + ", " + SenderText(kSenderB) + " and " + SenderText(c);
            }
            EXPECT_TRUE(Contains(report, "at the same time: " + names + ".\n")) << report;
        }
        EXPECT_EQ(Contains(report, "faster than the window's 100/s"), !k.fast.empty()) << report;
        for (const std::string& fast : k.fast) {
            EXPECT_TRUE(Contains(report, fast + ", faster than the window's 100/s: each 10 ms it "
                                                "takes all that waits and shows only the newest"))
                << report;
        }
        EXPECT_TRUE(Contains(report, "\nVerdict: ")) << report;
    }
}

TEST(CheckReport, SaysWhereToAimASenderThatCameOverIPv6) {
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    const std::array<std::uint8_t, 16> remote = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                                 0,    0,    0,    0,    0, 0, 0, 5};
    struct Case {
        std::string name;
        std::array<std::uint8_t, 16> from;
        bool alsoIPv4;
        std::string note;
    };
    const Case cases[] = {
        {"Localhost", loopback, false,
         "3 datagrams came over IPv6 (from ::1), to [::]:40000.\n"
         "The window listens on IPv4 only and does not receive them. Aim the sender at "
         "127.0.0.1 instead of ::1 or \"localhost\".\n"},
        {"AnotherMachine", remote, true,
         "3 datagrams came over IPv6 (from 2001:db8::5), to [::]:40000.\n"
         "The window listens on IPv4 only and does not receive them. Aim the sender at an "
         "IPv4 address of this machine (192.168.1.20).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (int i = 0; i < 3; ++i) {
            tally.AddIPv6(c.from);
        }
        if (c.alsoIPv4) {
            Add(tally, kSenderA, Bytes(91));
        }
        const std::string report =
            FormatCheckReport(tally, {1s, false, {"192.168.1.20"}, HostSystem::Linux});
        EXPECT_TRUE(Contains(report, "\n" + c.note)) << report;
        EXPECT_FALSE(Contains(report, "Nothing arrived on UDP port")) << report;
        EXPECT_EQ(CheckExitStatus(tally), kExitOtherSizesOnly);
    }
}

TEST(FormatRecordingSummary, SaysWhatWasRecordedWhereOrThatTheFileWasKept) {
    struct Case {
        std::string name;
        RecordingSummary summary;
        std::string text;
    };
    const Case cases[] = {
        {"Some", {"run.pcap", 3, 432}, "Recorded 3 datagrams (432 bytes) to 'run.pcap'.\n"},
        {"One", {"run.pcap", 1, 160}, "Recorded 1 datagram (160 bytes) to 'run.pcap'.\n"},
        {"NoneNewFile", {"run.pcap", 0, 24}, "Recorded 0 datagrams (24 bytes) to 'run.pcap'.\n"},
        {"NoneKept",
         {"run.pcap", 0, 24, true},
         "Recorded no datagrams, so 'run.pcap' was left as it was.\n"},
        {"Limit",
         {"run.pcap", 29, 3968, false, 4096, 11},
         "Recording stopped at the limit of 4 KiB (--record-limit); 11 datagrams after it were "
         "not recorded.\nRecorded 29 datagrams (3968 bytes) to 'run.pcap'.\n"},
        {"ControlInName",
         {"a\x1b]0;b", 1, 160},
         "Recorded 1 datagram (160 bytes) to 'a\\x1b]0;b'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatRecordingSummary(c.summary), c.text);
    }
}

TEST(CheckReport, WithoutDatagramsOf92BytesHasNoReadoutAndSaysWhy) {
    struct Case {
        std::string name;
        std::vector<std::size_t> sizes;
        std::string verdict;
    };
    const std::string none =
        "Verdict: datagrams arrive, but none of 92 bytes, so the window shows nothing.";
    const Case cases[] = {
        {"IdentifierAppended", {96, 96}, none + "\nSwitch off the identifier the sender appends."},
        {"OtherFormat", {91, 184}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (const std::size_t size : c.sizes) {
            Add(tally, kSenderA, Bytes(size));
        }
        const std::string report = FormatCheckReport(tally, {2s, true, {}, HostSystem::Linux});
        EXPECT_TRUE(report.starts_with("Listened on 0.0.0.0:40000 for 2.0 s, until interrupted."));
        EXPECT_FALSE(Contains(report, "Marks on:"));
        EXPECT_TRUE(report.ends_with("\n" + c.verdict + "\n")) << report;
    }
}

// A 92-byte length whose bytes were not all received cannot be shown.
TEST(CheckReport, CountsA92ByteDatagramOnlyWhenItsBytesAreThere) {
    SenderTally tally;
    const auto part = Bytes(40);
    tally.Add(kSenderA, 92, part, Time{});
    EXPECT_EQ(tally.Total(), 1);
    EXPECT_EQ(tally.GaugeCount(), 0);
    EXPECT_FALSE(tally.LastGauge().has_value());
}

TEST(CheckReport, WhenNothingArrivedGivesTheChecklistForThisSystem) {
    const SenderTally nothing;
    const std::string linux =
        FormatCheckReport(nothing, {10s, false, {"192.168.1.20", "10.0.0.5"}, HostSystem::Linux});
    const std::string windows = FormatCheckReport(nothing, {10s, false, {}, HostSystem::Windows});

    for (const std::string& report : {linux, windows}) {
        EXPECT_TRUE(Contains(report, "Nothing arrived on UDP port 40000 in 10.0 s. Check:\n"));
        EXPECT_TRUE(Contains(report, "UDP port 40000: 127.0.0.1 when it runs here"));
        EXPECT_TRUE(Contains(report, "3. No other program is on the port"));
        EXPECT_FALSE(Contains(report, "Verdict"));
    }
    EXPECT_TRUE(Contains(linux, "an address of this machine: 192.168.1.20, 10.0.0.5.\n"));
    EXPECT_TRUE(Contains(windows, "(it has none but loopback now)"));

    EXPECT_TRUE(Contains(linux, "2. The firewall lets UDP port 40000 in:\n"));
    EXPECT_TRUE(Contains(windows,
                         "netsh advfirewall firewall add rule name=\"Dashmere\" dir=in "
                         "action=allow protocol=UDP localport=40000\n"));
    EXPECT_FALSE(Contains(linux, "netsh"));
}

// Only the commands of the firewall that is there, by name when its profile is installed.
TEST(CheckReport, GivesTheCommandsOfTheFirewallThatIsThere) {
    struct Case {
        std::string name;
        HostSystem system;
        FirewallState firewall;
        std::vector<std::string> present, absent;
    };
    const std::string ufwByName = "sudo ufw allow Dashmere";
    const std::string ufwByPort = "sudo ufw allow 40000/udp";
    const std::string serviceNow = "sudo firewall-cmd --add-service=dashmere\n";
    const std::string serviceKept = "sudo firewall-cmd --permanent --add-service=dashmere";
    const std::string portNow = "sudo firewall-cmd --add-port=40000/udp\n";
    const std::string portKept = "sudo firewall-cmd --permanent --add-port=40000/udp";
    const std::string neither = "Neither ufw nor firewalld is active here.";
    const std::string netsh = "netsh advfirewall firewall add rule";
    const std::vector<std::string> allLinux = {ufwByName, ufwByPort, serviceNow, serviceKept,
                                               portNow,   portKept,  neither};
    const auto without = [&](std::vector<std::string> present) {
        std::vector<std::string> absent{netsh};
        for (const std::string& text : allLinux) {
            if (std::find(present.begin(), present.end(), text) == present.end()) {
                absent.push_back(text);
            }
        }
        return absent;
    };
    const Case cases[] = {
        {"NoFirewall", HostSystem::Linux, {}, {neither}, without({neither})},
        {"UfwWithProfile",
         HostSystem::Linux,
         {.ufwEnabled = true, .ufwProfileInstalled = true},
         {ufwByName},
         without({ufwByName})},
        {"UfwWithoutProfile",
         HostSystem::Linux,
         {.ufwEnabled = true},
         {ufwByPort, "the Dashmere profile is not installed"},
         without({ufwByPort})},
        {"FirewalldWithService",
         HostSystem::Linux,
         {.firewalldRunning = true, .firewalldServiceInstalled = true},
         {serviceNow, serviceKept},
         without({serviceNow, serviceKept})},
        {"FirewalldWithoutService",
         HostSystem::Linux,
         {.firewalldRunning = true},
         {portNow, portKept, "service for firewalld is not installed"},
         without({portNow, portKept})},
        {"Both",
         HostSystem::Linux,
         {.ufwEnabled = true,
          .ufwProfileInstalled = true,
          .firewalldRunning = true,
          .firewalldServiceInstalled = true},
         {ufwByName, serviceNow, serviceKept},
         without({ufwByName, serviceNow, serviceKept})},
        {"WindowsUnknown", HostSystem::Windows, {}, {netsh, "administrator"}, {ufwByName, neither}},
        {"WindowsOn",
         HostSystem::Windows,
         {.windowsFirewallOn = true},
         {"Windows Firewall is on", netsh},
         {ufwByName}},
        {"WindowsOff",
         HostSystem::Windows,
         {.windowsFirewallOn = false},
         {"Windows Firewall is off"},
         {netsh}},
        {"WindowsRuleThere",
         HostSystem::Windows,
         {.windowsFirewallOn = true, .windowsRuleInstalled = true},
         {"A Windows Firewall rule named Dashmere is there"},
         {netsh}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report =
            FormatCheckReport(SenderTally{}, {10s, false, {}, c.system, c.firewall});
        for (const std::string& text : c.present) {
            EXPECT_TRUE(Contains(report, text)) << text << "\n" << report;
        }
        for (const std::string& text : c.absent) {
            EXPECT_FALSE(Contains(report, text)) << text << "\n" << report;
        }
    }
}

TEST(FormatPortHeld, NamesTheHolderAndWhatToDo) {
    struct Case {
        std::string name;
        std::optional<PortHolder> holder;
        std::string firstLine;
    };
    const std::string held = "UDP port 40000 is held by ";
    const std::string window = ": the Dashmere window is already listening.";
    const Case cases[] = {
        {"Window", PortHolder{4321, "dashmere"}, held + "dashmere (PID 4321)" + window},
        {"WindowOnWindows", PortHolder{8, "Dashmere.exe"}, held + "Dashmere.exe (PID 8)" + window},
        {"AnotherProgram", PortHolder{77, "telemetry-hub"},
         held + "telemetry-hub (PID 77), so the Dashmere window cannot receive either."},
        {"SimilarName", PortHolder{78, "dashmere-feed"},
         held + "dashmere-feed (PID 78), so the Dashmere window cannot receive either."},
        {"NoName", PortHolder{79, ""},
         held + "a process (PID 79), so the Dashmere window cannot receive either."},
        {"NotVisible", std::nullopt, held + "a process this user may not see (another user's)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = Lines(FormatPortHeld(c.holder, HostSystem::Linux));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.firstLine);
        EXPECT_TRUE(lines[1].starts_with(c.holder ? "Close" : "Run the check as root")) << lines[1];
    }
}

TEST(FormatPortHeld, NamesAHolderInAnotherPidNamespaceAsSuch) {
    PortHolder container;
    container.seen = PortHolder::Seen::AnotherPidNamespace;
    const std::string text = FormatPortHeld(container, HostSystem::Linux);
    EXPECT_TRUE(
        text.starts_with("UDP port 40000 is held by a process in another PID namespace "
                         "(a container, say)"))
        << text;
    EXPECT_FALSE(Contains(text, "another user")) << text;
    PortHolder hidden;
    hidden.seen = PortHolder::Seen::AnotherUser;
    EXPECT_EQ(FormatPortHeld(hidden, HostSystem::Linux),
              FormatPortHeld(std::nullopt, HostSystem::Linux));
}

// Windows names no owner for some sockets (Wine gives those of the host's own
// programs); root means nothing there, and its own tool lists the owners.
TEST(FormatPortHeld, OnWindowsPointsAtTheSystemsToolForAnUnnamedHolder) {
    const std::vector<std::string> lines = Lines(FormatPortHeld(std::nullopt, HostSystem::Windows));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "UDP port 40000 is held by a process the system does not name.");
    EXPECT_TRUE(lines[1].starts_with("`netstat -a -n -o -p UDP`")) << lines[1];
    EXPECT_FALSE(Contains(lines[1], "root"));
}

// The addresses the checklist offers: each once, in the order found, and none that
// only this machine itself can reach.
TEST(AddReachableAddress, KeepsEachOtherAddressOnceAndNoLoopback) {
    std::vector<std::string> addresses;
    for (const std::array<std::uint8_t, 4> octets : {std::array<std::uint8_t, 4>{192, 168, 1, 5},
                                                     {127, 0, 0, 1},
                                                     {10, 0, 0, 7},
                                                     {192, 168, 1, 5},
                                                     {127, 1, 2, 3},
                                                     {128, 0, 0, 1}}) {
        AddReachableAddress(addresses, octets);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"192.168.1.5", "10.0.0.7", "128.0.0.1"}));
}

}  // namespace
