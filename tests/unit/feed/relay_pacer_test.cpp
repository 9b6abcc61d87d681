#include "companions/feed/relay_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = RelayPacer::Clock;
using std::chrono::microseconds;

// A datagram that says which one it is in its first bytes.
GaugeDatagram Numbered(std::int32_t number) {
    GaugeDatagram datagram{};
    std::memcpy(datagram.data(), &number, sizeof number);
    return datagram;
}

std::int32_t NumberOf(std::span<const std::byte> datagram) {
    std::int32_t number = 0;
    std::memcpy(&number, datagram.data(), sizeof number);
    return number;
}

struct Passed {
    std::int32_t number;
    microseconds at;  // since the first arrival
};

// Feeds datagrams 0, 1, ... arriving at `arrivals` (since the first) through a pacer
// on a clock of its own, the timer firing exactly when the held one may go, and once
// more after the last arrival; yields what went, and when.
std::vector<Passed> Drive(RelayPacer& pacer, const std::vector<microseconds>& arrivals) {
    const Clock::time_point start{};  // a fake clock's epoch
    std::vector<Passed> passed;
    Clock::time_point now = start;
    const RelayPacer::Send send = [&](std::span<const std::byte> datagram) {
        passed.push_back(
            {NumberOf(datagram), std::chrono::duration_cast<microseconds>(now - start)});
    };
    const auto fireTimersUntil = [&](Clock::time_point until) {
        while (const auto due = pacer.HeldUntil()) {
            if (*due > until) {
                break;
            }
            now = *due;
            pacer.ReleaseDue(now, send);
        }
    };
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        fireTimersUntil(start + arrivals[i]);
        now = start + arrivals[i];
        pacer.Arrive(Numbered(static_cast<std::int32_t>(i)), now, send);
    }
    fireTimersUntil(Clock::time_point::max());
    return passed;
}

// Arrivals at `rate` a second for `seconds`, every `lateEvery`-th one `late` behind.
std::vector<microseconds> Sender(double rate, double seconds, int lateEvery = 0,
                                 microseconds late = {}) {
    std::vector<microseconds> arrivals;
    const auto count = static_cast<int>(rate * seconds);
    for (int i = 0; i < count; ++i) {
        auto at = microseconds(static_cast<std::int64_t>(i * 1e6 / rate));
        if (lateEvery > 0 && i % lateEvery == lateEvery - 1) {
            at += late;
        }
        arrivals.push_back(at);
    }
    return arrivals;
}

struct PacerCase {
    std::string name;
    std::vector<microseconds> arrivals;
    bool everyOneAtOnce;  // each datagram passed at its arrival, none skipped
};

void PrintTo(const PacerCase& c, std::ostream* out) {
    *out << c.name;
}

class PacerCases : public testing::TestWithParam<PacerCase> {};

TEST_P(PacerCases, PassesInOrderAtAPaceTheWindowKeepsUpWithEndingOnTheLast) {
    const PacerSettings settings;
    RelayPacer pacer(settings);
    const auto& arrivals = GetParam().arrivals;
    const std::vector<Passed> passed = Drive(pacer, arrivals);
    ASSERT_FALSE(passed.empty());

    for (std::size_t i = 1; i < passed.size(); ++i) {
        EXPECT_GT(passed[i].number, passed[i - 1].number) << "out of order at " << i;
    }
    const auto last = static_cast<std::int32_t>(arrivals.size() - 1);
    EXPECT_EQ(passed.back().number, last) << "the last one sent goes on";
    EXPECT_LE(passed.back().at - arrivals.back(), settings.interval)
        << "the last one waits at most one interval";
    EXPECT_EQ(static_cast<std::int64_t>(passed.size()) + pacer.Skipped(),
              static_cast<std::int64_t>(arrivals.size()))
        << "each datagram either goes or is skipped";
    // However they come, no more go in any span than the burst and one an interval:
    // a 10 ms poll takes one each tick, so the window's queue never holds more than
    // the burst.
    for (std::size_t i = 0; i < passed.size(); ++i) {
        for (std::size_t j = i + static_cast<std::size_t>(settings.burst); j < passed.size(); ++j) {
            const auto span = passed[j].at - passed[i].at;
            const auto beyondBurst = static_cast<int>(j - i + 1) - settings.burst;
            ASSERT_GE(span, settings.interval * beyondBurst)
                << "datagrams " << passed[i].number << " to " << passed[j].number;
        }
        if (i > 200) {
            break;  // the pace has long been set
        }
    }
    // Every datagram goes at most one interval after a newer one could have replaced it.
    for (const Passed& one : passed) {
        EXPECT_LE(one.at - arrivals[static_cast<std::size_t>(one.number)], settings.interval)
            << "datagram " << one.number;
    }

    if (GetParam().everyOneAtOnce) {
        ASSERT_EQ(passed.size(), arrivals.size());
        EXPECT_EQ(pacer.Skipped(), 0);
        for (const Passed& one : passed) {
            EXPECT_EQ(one.at, arrivals[static_cast<std::size_t>(one.number)])
                << "datagram " << one.number << " held";
        }
    } else {
        EXPECT_GT(pacer.Skipped(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacerCases,
    testing::Values(PacerCase{"OneAlone", {0us}, true},
                    PacerCase{"SixtyASecond", Sender(60, 10), true},
                    PacerCase{"SixtyASecondEveryThirdLateSoTwoCome5msApart",
                              Sender(60, 10, 3, 11667us), true},
                    PacerCase{"SixtyASecondEveryOtherOne8msLate", Sender(60, 10, 2, 8000us), true},
                    PacerCase{"SeventyFiveASecond", Sender(75, 10), true},
                    PacerCase{"BurstOfThreeThenQuiet", {0us, 1us, 2us}, true},
                    PacerCase{"BurstOfFive", {0us, 1us, 2us, 3us, 4us}, false},
                    PacerCase{"HundredASecond", Sender(100, 5), false},
                    PacerCase{"ThousandASecond", Sender(1000, 5), false},
                    PacerCase{"FiveThousandASecond", Sender(5000, 2), false},
                    PacerCase{"ThousandASecondThenSixty",
                              [] {
                                  auto arrivals = Sender(1000, 1);
                                  for (const auto at : Sender(60, 5)) {
                                      arrivals.push_back(arrivals.back() + 16667us);
                                      (void)at;
                                  }
                                  return arrivals;
                              }(),
                              false}),
    [](const testing::TestParamInfo<PacerCase>& testInfo) { return testInfo.param.name; });

TEST(RelayPacer, HoldsOnlyTheNewestAndReleasesItWhenItsTurnComes) {
    RelayPacer pacer;
    std::vector<std::int32_t> sent;
    const RelayPacer::Send send = [&](std::span<const std::byte> d) {
        sent.push_back(NumberOf(d));
    };
    const Clock::time_point t0{};
    for (std::int32_t i = 0; i < 6; ++i) {
        pacer.Arrive(Numbered(i), t0, send);
    }
    EXPECT_EQ(sent, (std::vector<std::int32_t>{0, 1, 2})) << "the burst goes at once";
    EXPECT_EQ(pacer.Skipped(), 2) << "3 and 4 were replaced while held";
    ASSERT_TRUE(pacer.HeldUntil());
    EXPECT_EQ(*pacer.HeldUntil(), t0 + 12500us);

    pacer.ReleaseDue(t0 + 12499us, send);
    EXPECT_EQ(sent.size(), 3u) << "not before its time";
    pacer.ReleaseDue(t0 + 12500us, send);
    EXPECT_EQ(sent.back(), 5);
    EXPECT_FALSE(pacer.HeldUntil());

    // At the end, a held one goes at once.
    pacer.Arrive(Numbered(6), t0 + 12501us, send);
    ASSERT_TRUE(pacer.HeldUntil());
    pacer.Flush(send);
    EXPECT_EQ(sent.back(), 6);
    EXPECT_FALSE(pacer.HeldUntil());
    EXPECT_EQ(pacer.Skipped(), 2);
}

TEST(RelayPacer, AHeldOneDueGoesBeforeTheNextArrival) {
    RelayPacer pacer({.interval = 10ms, .burst = 1});
    std::vector<std::int32_t> sent;
    const RelayPacer::Send send = [&](std::span<const std::byte> d) {
        sent.push_back(NumberOf(d));
    };
    const Clock::time_point t0{};
    pacer.Arrive(Numbered(0), t0, send);
    pacer.Arrive(Numbered(1), t0 + 1ms, send);  // held until 10 ms
    // The timer was late: the next one arrives after the held one's time. The held one
    // goes first, the new one takes its place, and nothing is skipped.
    pacer.Arrive(Numbered(2), t0 + 30ms, send);
    EXPECT_EQ(sent, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(pacer.HeldUntil(), t0 + 40ms);
    pacer.ReleaseDue(t0 + 40ms, send);
    EXPECT_EQ(sent, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(pacer.Skipped(), 0);
}

}  // namespace
