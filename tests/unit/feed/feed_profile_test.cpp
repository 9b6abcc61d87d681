/*
 * Checks two generated gauge feeds by asking each profile for the packets of consecutive datagram
 * indexes and comparing the formatted readouts of neighbours. Readouts turns a RunCase into
 * readouts stamped with index / rate seconds, and the parameterised DriveProfile and WorstProfile
 * suites walk that list pairwise. The drive profile must change every numeric line in every
 * datagram, change gear only when a 1.5 s step is crossed, and blink only the two turn signals,
 * together. The worst profile must change every text and every mark. Two plain tests bound the
 * drive profile's values and pin the rounding of due times.
 */
#include "companions/feed/feed_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "companions/feed/drive_profile.h"
#include "companions/feed/worst_profile.h"
#include "readout/gauge_readout.h"

namespace {

// A run of consecutive datagrams of a feed.
struct RunCase {
    std::string name;
    // Datagrams per second; a datagram's time is its index divided by this.
    double rate;
    std::int64_t first;  // index of the first datagram looked at
    // How many consecutive datagrams, from first on, are produced.
    std::int64_t count;
};

// Lets gtest show a case by its name rather than by its bytes.
void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

// The third run starts at index 36000, which at 10 a second is 3600 s in.
const std::vector<RunCase> kRuns = {
    {"HundredPerSecond", 100, 0, 2000},
    // Fifteen seconds: a whole lap of gear changes.
    {"ThousandPerSecond", 1000, 0, 15000},
    // Fuel, temperature and lap far from where they start.
    {"TenPerSecondAnHourIn", 10, 36000, 2000},
};

struct Shown {
    double seconds;  // when the datagram was due
    GaugeReadout readout;
};

// Profile is any callable taking a DatagramMoment and giving a GaugePacket; the moment's third
// member is left value-initialised.
template <typename Profile>
std::vector<Shown> Readouts(const RunCase& run, Profile profile) {
    std::vector<Shown> shown;
    for (std::int64_t index = run.first; index < run.first + run.count; ++index) {
        const GaugePacket packet = profile(DatagramMoment{index, run.rate, {}});
        // For example, index 150 at rate 100 is stamped 1.5 s.
        shown.push_back({static_cast<double>(index) / run.rate, FormatGaugeReadout(packet)});
    }
    return shown;
}

// Converts each UTF-16 unit to a char on its own, so only ASCII text comes out as written; used
// only in failure messages.
std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

// Lines that show numbers and so must differ between neighbours; Gear and Car are checked apart.
constexpr std::array kNumericLines = {
    ReadoutLine::Time,        ReadoutLine::Speed,    ReadoutLine::Rpm,
    ReadoutLine::Turbo,       ReadoutLine::Fuel,     ReadoutLine::EngineTemperature,
    ReadoutLine::OilPressure, ReadoutLine::Throttle, ReadoutLine::Brake,
    ReadoutLine::Clutch,
};

// mark is an index into Marks, compared against the two signal enumerators.
bool IsSignal(std::size_t mark) {
    return mark == static_cast<std::size_t>(ReadoutMark::SignalLeft) ||
           mark == static_cast<std::size_t>(ReadoutMark::SignalRight);
}

class DriveProfile : public testing::TestWithParam<RunCase> {};

TEST_P(DriveProfile, ChangesEveryNumberInEveryDatagram) {
    const auto shown = Readouts(GetParam(), DriveProfilePacket);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const GaugeReadout& now = shown[i].readout;
        const GaugeReadout& before = shown[i - 1].readout;
        for (const ReadoutLine line : kNumericLines) {
            ASSERT_NE(now.Text(line), before.Text(line))
                << "at " << shown[i].seconds << " s: " << Narrow(now.Text(line));
        }
        // The car's name must stay the same while everything else moves.
        ASSERT_EQ(now.Text(ReadoutLine::Car), u"Car: DMX4");
    }
}

TEST_P(DriveProfile, ChangesGearOnlyAtEachStepOfOneAndAHalfSeconds) {
    const auto shown = Readouts(GetParam(), DriveProfilePacket);
    // Numbers the 1.5 s steps: 1.4 s is step 0, 1.5 s is step 1.
    const auto stepOf = [](double seconds) { return std::floor(seconds / 1.5); };
    int changes = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const bool changed = shown[i].readout.Text(ReadoutLine::Gear) !=
                             shown[i - 1].readout.Text(ReadoutLine::Gear);
        // Requiring changed to equal newStep rules out both a missed change at a step boundary and
        // an extra change inside a step.
        const bool newStep = stepOf(shown[i].seconds) != stepOf(shown[i - 1].seconds);
        ASSERT_EQ(changed, newStep) << "at " << shown[i].seconds << " s";
        changes += changed ? 1 : 0;
    }
    const double span = shown.back().seconds - shown.front().seconds;
    // The 100/s run spans 19.99 s, so at least 13 changes are needed.
    EXPECT_GE(changes, static_cast<int>(span / 1.5));
}

TEST_P(DriveProfile, BlinksOnlyTheTurnSignalsAtOneAndAHalfHertz) {
    const auto shown = Readouts(GetParam(), DriveProfilePacket);
    const std::size_t left = static_cast<std::size_t>(ReadoutMark::SignalLeft);
    const std::size_t right = static_cast<std::size_t>(ReadoutMark::SignalRight);
    std::vector<double> switchOns;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const auto& now = shown[i].readout.Marks;
        const auto& before = shown[i - 1].readout.Marks;
        for (std::size_t mark = 0; mark < now.size(); ++mark) {
            if (!IsSignal(mark)) {
                ASSERT_EQ(now[mark], before[mark]) << "mark " << mark << " at " << shown[i].seconds;
            }
        }
        // The left and right signals must be on or off together at every datagram.
        ASSERT_EQ(now[left], now[right]);
        if (now[left] && !before[left]) {
            switchOns.push_back(shown[i].seconds);
        }
    }
    const double span = shown.back().seconds - shown.front().seconds;
    // At 1.5 Hz the 100/s run's 19.99 s needs int(29.985) - 1 = 28 switch-ons at least.
    ASSERT_GE(switchOns.size(), static_cast<std::size_t>(span * 1.5) - 1);
    for (std::size_t i = 1; i < switchOns.size(); ++i) {
        // Switch-ons must be 2/3 s apart, give or take one datagram's period (10 ms at 100/s).
        EXPECT_NEAR(switchOns[i] - switchOns[i - 1], 1.0 / 1.5, 1.0 / GetParam().rate)
            << "switched on at " << switchOns[i] << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, DriveProfile, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<RunCase>& testInfo) {
                             return testInfo.param.name;
                         });

class WorstProfile : public testing::TestWithParam<RunCase> {};

TEST_P(WorstProfile, ChangesEveryTextAndEveryMarkInEveryDatagram) {
    const auto shown = Readouts(GetParam(), WorstProfilePacket);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const GaugeReadout& now = shown[i].readout;
        const GaugeReadout& before = shown[i - 1].readout;
        // Unlike kNumericLines, this covers every text line, Car and Gear included.
        for (std::size_t line = 0; line < now.Texts.size(); ++line) {
            ASSERT_NE(now.Texts[line], before.Texts[line])
                << "line " << line << " at " << shown[i].seconds
                << " s: " << Narrow(now.Texts[line]);
        }
        for (std::size_t mark = 0; mark < now.Marks.size(); ++mark) {
            ASSERT_NE(now.Marks[mark], before.Marks[mark])
                << "mark " << mark << " at " << shown[i].seconds << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, WorstProfile, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<RunCase>& testInfo) {
                             return testInfo.param.name;
                         });

TEST(FeedProfiles, DriveStaysWithinTheCarsLimits) {
    // 30000 datagrams at 100 a second is 300 s of driving.
    for (std::int64_t index = 0; index < 30000; ++index) {
        const GaugePacket p = DriveProfilePacket({index, 100, {}});
        SCOPED_TRACE(testing::Message() << "datagram " << index);
        ASSERT_GE(p.Gear, 1);
        ASSERT_LE(p.Gear, 6);
        ASSERT_GE(p.RPM, 900.0f);
        ASSERT_LE(p.RPM, 8000.1f);
        ASSERT_GE(p.Speed, 7.0f);
        ASSERT_LE(p.Speed, 60.0f);
        for (const float fraction : {p.Throttle, p.Brake, p.Clutch, p.Fuel}) {
            ASSERT_GE(fraction, 0.0f);
            ASSERT_LE(fraction, 1.0f);
        }
        ASSERT_GT(p.Turbo, -0.5f);
        ASSERT_LT(p.Turbo, 1.5f);
        ASSERT_GT(p.EngTemp, 80.0f);
        ASSERT_LT(p.EngTemp, 100.0f);
    }
}

TEST(FeedProfiles, DueTimeIsTheIndexOverTheRateInWholeMilliseconds) {
    EXPECT_EQ(DatagramMoment({0, 100, {}}).Due().count(), 0);
    EXPECT_EQ(DatagramMoment({3, 1000, {}}).Due().count(), 3);
    // 2/3 s is 666.67 ms, truncated to 666 rather than rounded.
    EXPECT_EQ(DatagramMoment({2, 3, {}}).Due().count(), 666);
    EXPECT_EQ(DatagramMoment({150, 100, {}}).Due().count(), 1500);
}

}  // namespace
