/*
 * Checks the exact wording of the relay's texts: the one-line message for a port held by another
 * process, the live line of rates over an interval, and the closing report with a line per
 * destination. Each test builds the inputs by hand and compares whole strings.
 */
#include "companions/feed/relay_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct HeldCase {
    std::string name;
    // No holder at all stands for a process the system does not name.
    std::optional<PortHolder> holder;
    // Only this part of the message varies between cases; the port is always 40001.
    std::string heldBy;  // between "is held by " and "; close it"
};

void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << c.name;
}

class RelayPortHeld : public testing::TestWithParam<HeldCase> {};

TEST_P(RelayPortHeld, SaysWhoHoldsItInOneLine) {
    EXPECT_EQ(FormatRelayPortHeld(40001, GetParam().holder),
              "cannot relay from UDP port 40001: it is held by " + GetParam().heldBy +
                  "; close it, or relay from another port");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelayPortHeld,
    testing::Values(
        HeldCase{"Named", PortHolder{4242, "dashmere", PortHolder::Seen::Named},
                 "dashmere (PID 4242)"},
        // A process may call itself anything: its name reaches the terminal escaped.
        HeldCase{"NamedWithControls", PortHolder{7, "ev\x1b]0;x\x07il", PortHolder::Seen::Named},
                 "ev\\x1b]0;x\\x07il (PID 7)"},
        HeldCase{"Nameless", PortHolder{7, "", PortHolder::Seen::Named}, "a process (PID 7)"},
        HeldCase{"InAContainer", PortHolder{0, "", PortHolder::Seen::AnotherPidNamespace},
                 "a process in another PID namespace (a container, say)"},
        HeldCase{"AnotherUser", PortHolder{0, "", PortHolder::Seen::AnotherUser},
                 "another user's process (run as root to have it named)"},
        HeldCase{"NotNamed", std::nullopt, "a process the system does not name"}),
    [](const testing::TestParamInfo<HeldCase>& testInfo) { return testInfo.param.name; });

// 500 more received over 500 ms gives 1000/s, and 40 more sent gives 80/s; skipped is shown as its
// total, not as a difference.
TEST(RelayText, TheLiveLineGivesTheRatesOverItsIntervalAndTheSkippedInAll) {
    RelayTally before;
    before.received = 1000;
    before.window.sent = 80;
    RelayTally now = before;
    now.received += 500;
    now.window.sent += 40;
    now.skipped = 1380;
    EXPECT_EQ(FormatRelayLiveLine(now, before, 500ms),
              "in 1000/s, to the window 80/s, 1380 skipped as older");
    // The count of other sizes is added only once it is above zero.
    now.otherSizes = 3;
    EXPECT_EQ(FormatRelayLiveLine(now, before, 500ms),
              "in 1000/s, to the window 80/s, 1380 skipped as older, 3 of other sizes");
    // With no change over a zero interval the rates print as 0/s.
    EXPECT_EQ(FormatRelayLiveLine(before, before, {}),
              "in 0/s, to the window 0/s, 0 skipped as older");
}

TEST(RelayText, TheReportCountsEachDestinationAndItsFailures) {
    RelayTally tally;
    tally.received = 1;
    tally.window = {1, 0, std::nullopt};
    // Each copy tally pairs by position with a name in copies: the first sent none and failed once
    // with the reason shown.
    tally.copies = {{0, 1, "cannot send to 10.0.0.9:20777: Network is unreachable"}, {1, 0, {}}};
    // 2500 ms is written as 2.5 s.
    tally.elapsed = 2500ms;
    const std::vector<std::string> copies{"10.0.0.9:20777", "127.0.0.1:40002"};
    // The 92-byte window size and the singular "datagram" for one both come from the formatter.
    EXPECT_EQ(FormatRelayReport(tally, "127.0.0.1:40000", copies),
              "Relayed for 2.5 s: received 1 datagram.\n"
              "  1 passed to the window at 127.0.0.1:40000\n"
              "  0 skipped as older: a newer one came before the window could take them\n"
              "  0 of other sizes than 92 bytes, not for the window\n"
              "  0 copied to 10.0.0.9:20777\n"
              "  1 more could not be sent: cannot send to 10.0.0.9:20777: Network is "
              "unreachable\n"
              "  1 copied to 127.0.0.1:40002\n");
}

}  // namespace
