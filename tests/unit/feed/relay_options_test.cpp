/*
 * Adds relay cases to the shared accepted and rejected option suites. Each accepted case gives
 * arguments and the FeedOptions they must parse to, built from Defaults with only the changed
 * fields set. Each rejected case gives arguments and the exact error line. The cases cover --relay
 * with a bare port or an IPv4 address, --also copies placed before and after --relay in both
 * separate and = forms, and what is refused beside --relay.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/unit/feed/feed_options_cases.h"

// --relay and --also, and what they refuse beside them.
namespace feed_options_test {
namespace {

// Every default but a relay on port 40001 of every address.
FeedOptions RelayOnEveryAddress() {
    // An empty address array in the relay means every local address.
    return Defaults([](auto& o) { o.relay = {{{}, 40001}}; });
}

INSTANTIATE_TEST_SUITE_P(
    Relay, FeedOptionsAccepted,
    testing::Values(
        AcceptedCase{"Relay", {"--relay", "40001"}, RelayOnEveryAddress()},
        AcceptedCase{"RelayOnOneAddressToAnotherWindow",
                     {"--relay=192.168.1.5:40001", "--host", "10.0.0.2", "--port", "40000"},
                     Defaults([](auto& o) {
                         o.host = "10.0.0.2";
                         o.port = 40000;
                         // The dotted address becomes its four bytes, in order.
                         o.relay = {{std::array<std::uint8_t, 4>{192, 168, 1, 5}, 40001}};
                     })},
        AcceptedCase{"RelayWithCopies",
                     {"--also", "rig.local:20777", "--relay", "40001", "--also=127.0.0.1:1"},
                     Defaults([](auto& o) {
                         o.relay = {{{}, 40001}};
                         // Copies keep the order they were given in, whichever side of --relay
                         // they stand.
                         o.also = {{"rig.local", 20777}, {"127.0.0.1", 1}};
                     })}),
    [](const testing::TestParamInfo<AcceptedCase>& testInfo) { return testInfo.param.name; });

// Together these messages show the checks: a port from 1 to 65535 is required, the address must be
// four dotted parts of at most 255 and no host name, --also needs both HOST and PORT, --also may
// appear only with --relay and at most 16 times, and --rate or --replay may not be given with
// --relay.
INSTANTIATE_TEST_SUITE_P(
    Relay, FeedOptionsRejected,
    testing::Values(
        RejectedCase{
            "RelayPortZero", {"--relay", "0"}, "--relay must be between 1 and 65535, got 0"},
        RejectedCase{"RelayNoPort", {"--relay", "127.0.0.1:"}, "invalid number '' for --relay"},
        RejectedCase{
            "RelayHostName",
            {"--relay", "localhost:40001"},
            "--relay needs [ADDRESS:]PORT with a local IPv4 address, got 'localhost:40001'"},
        RejectedCase{"RelayAddressOutOfRange",
                     {"--relay", "127.0.0.256:40001"},
                     "--relay needs [ADDRESS:]PORT with a local IPv4 address, got "
                     "'127.0.0.256:40001'"},
        RejectedCase{"RelayAddressShort",
                     {"--relay", "127.1:40001"},
                     "--relay needs [ADDRESS:]PORT with a local IPv4 address, got '127.1:40001'"},
        RejectedCase{"AlsoWithoutPort",
                     {"--relay", "40001", "--also", "rig"},
                     "--also needs HOST:PORT, got 'rig'"},
        RejectedCase{"AlsoWithoutHost",
                     {"--relay", "40001", "--also", ":20777"},
                     "--also needs HOST:PORT, got ':20777'"},
        RejectedCase{
            "AlsoWithoutRelay", {"--also", "127.0.0.1:20777"}, "--also applies only to --relay"},
        RejectedCase{"SeventeenCopies",
                     {"--relay", "1",    "--also", "a:1",  "--also", "a:2",  "--also", "a:3",
                      "--also",  "a:4",  "--also", "a:5",  "--also", "a:6",  "--also", "a:7",
                      "--also",  "a:8",  "--also", "a:9",  "--also", "a:10", "--also", "a:11",
                      "--also",  "a:12", "--also", "a:13", "--also", "a:14", "--also", "a:15",
                      "--also",  "a:16", "--also", "a:17"},
                     "at most 16 --also destinations"},
        RejectedCase{"RelayWithRate",
                     {"--relay", "40001", "--rate", "100"},
                     "--rate cannot be used with --relay: the sender gives the pace and the bytes"},
        RejectedCase{"RelayWithReplay",
                     {"--replay", "a.pcap", "--relay", "40001"},
                     "--replay cannot be used with --relay: the sender gives the pace and the "
                     "bytes"}),
    [](const testing::TestParamInfo<RejectedCase>& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace feed_options_test
