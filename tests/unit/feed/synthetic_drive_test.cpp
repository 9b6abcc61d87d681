/*
 * Checks SyntheticDrive by sampling At() every 10 ms over ten minutes and testing the samples
 * against the car's limits and driving behaviour. The samples are built once and shared by the
 * tests that read them: value ranges, gear steps, smooth speed, clutch dips at shifts, braking,
 * fuel and warm-up, turbo and oil pressure, shift and red-line lights, and turn-signal bursts. Two
 * further tests call At() directly. One checks that the time stamp wraps at 32 bits. The other
 * checks that each packet survives a datagram encode and decode unchanged.
 */
#include "companions/feed/synthetic_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "companions/feed/demo_car.h"
#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_flags.h"

namespace {

constexpr std::int64_t kStepMs = 10;
// 600000 ms. The inclusive loop below yields 60001 samples, so index i always stands for MsOf(i)
// milliseconds.
constexpr std::int64_t kTenMinutesMs = 10 * 60 * 1000;

// Ten minutes of the drive, one sample every kStepMs.
const std::vector<GaugePacket>& TenMinutes() {
    // A lambda-initialised static runs only on the first call, so the ten-minute drive is computed
    // once and every test reads the same vector.
    static const std::vector<GaugePacket> samples = [] {
        const SyntheticDrive drive;
        std::vector<GaugePacket> all;
        for (std::int64_t ms = 0; ms <= kTenMinutesMs; ms += kStepMs) {
            all.push_back(drive.At(std::chrono::milliseconds(ms)));
        }
        return all;
    }();
    return samples;
}

bool Has(const GaugePacket& packet, std::uint16_t flag) {
    return (packet.Flags & flag) != 0;
}

// Turns a sample index back into its time: index 6000 gives 60000 ms.
std::int64_t MsOf(std::size_t index) {
    return static_cast<std::int64_t>(index) * kStepMs;
}

TEST(SyntheticDrive, StaysWithinTheCarsLimits) {
    for (std::size_t i = 0; i < TenMinutes().size(); ++i) {
        const GaugePacket& p = TenMinutes()[i];
        // ASSERT stops at the first bad sample, and the trace names its time.
        SCOPED_TRACE(testing::Message() << "at " << MsOf(i) << " ms");
        ASSERT_GE(p.Gear, 1);
        ASSERT_LE(p.Gear, SyntheticDrive::kTopGear);
        ASSERT_GE(p.RPM, SyntheticDrive::kIdleRpm);
        ASSERT_LE(p.RPM, SyntheticDrive::kRevLimitRpm);
        ASSERT_GE(p.Speed, 0.0f);
        ASSERT_LT(p.Speed, 100.0f);
        for (const float fraction : {p.Throttle, p.Brake, p.Clutch, p.Fuel}) {
            ASSERT_GE(fraction, 0.0f);
            ASSERT_LE(fraction, 1.0f);
        }
        ASSERT_GT(p.OilPress, 0.5f);
        ASSERT_LT(p.OilPress, 8.0f);
        ASSERT_GT(p.Turbo, -1.0f);
        ASSERT_LT(p.Turbo, 2.5f);
        ASSERT_GE(p.EngTemp, 20.0f);
        ASSERT_LE(p.EngTemp, 100.0f);
        ASSERT_EQ(p.Car, kDemoCarName);
        // Over ten minutes the millisecond count stays far below the 32-bit wrap, so Time must
        // equal the requested time exactly.
        ASSERT_EQ(p.Time, MsOf(i));
        ASSERT_TRUE(Has(p, gauge_flags::kHeadlights));
    }
}

TEST(SyntheticDrive, ChangesGearOneAtATimeThroughAllSix) {
    std::set<int> gearsUsed;
    const auto& samples = TenMinutes();
    // The loop starts at 1 to compare with the previous sample, so the gear of sample 0 is never
    // added to the set.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        gearsUsed.insert(samples[i].Gear);
        ASSERT_LE(std::abs(samples[i].Gear - samples[i - 1].Gear), 1) << "at " << MsOf(i) << " ms";
    }
    EXPECT_EQ(gearsUsed, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// 0.2 m/s per 10 ms step is 20 m/s², about 2 g.
TEST(SyntheticDrive, MovesSmoothlyAcrossCornersAndLaps) {
    const auto& samples = TenMinutes();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Nothing faster than 2 g over one 10 ms step.
        ASSERT_LE(std::abs(samples[i].Speed - samples[i - 1].Speed), 0.2f)
            << "at " << MsOf(i) << " ms";
    }
}

TEST(SyntheticDrive, DipsTheClutchAtEveryGearChange) {
    const auto& samples = TenMinutes();
    int changes = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].Gear == samples[i - 1].Gear) {
            continue;
        }
        ++changes;
        float deepest = 0;
        // The window reaches up to 10 samples (100 ms) on each side of the change. min(i, 10)
        // keeps the unsigned start from going below zero; at i = 3 it scans samples 0 to 12.
        for (std::size_t j = i - std::min<std::size_t>(i, 10); j < std::min(samples.size(), i + 10);
             ++j) {
            deepest = std::max(deepest, samples[j].Clutch);
        }
        EXPECT_GE(deepest, 0.5f) << "gear change at " << MsOf(i) << " ms";
    }
    // More than 50 gear changes in ten minutes, so the clutch check above is not passed on a
    // near-empty set.
    EXPECT_GT(changes, 50);
}

TEST(SyntheticDrive, BrakesWhenSlowingAndRevsRiseAndFall) {
    const auto& samples = TenMinutes();
    int brakingSamples = 0;
    // Starting at 10 lets i - 10 index a sample 100 ms earlier. A drop of 0.5 m/s over 0.1 s is
    // the 5 m/s² threshold.
    for (std::size_t i = 10; i < samples.size(); ++i) {
        // Slowing by more than 5 m/s per second means the driver is on the brakes.
        if (samples[i - 10].Speed - samples[i].Speed > 0.5f) {
            ++brakingSamples;
            ASSERT_GT(samples[i].Brake, 0.3f) << "at " << MsOf(i) << " ms";
            ASSERT_LT(samples[i].Throttle, 0.5f) << "at " << MsOf(i) << " ms";
        }
    }
    EXPECT_GT(brakingSamples, 1000);

    // minmax_element gives iterators to the lowest- and highest-revving samples.
    const auto [lowest, highest] = std::minmax_element(
        samples.begin(), samples.end(),
        [](const GaugePacket& a, const GaugePacket& b) { return a.RPM < b.RPM; });
    EXPECT_LT(lowest->RPM, 2000.0f);
    EXPECT_GT(highest->RPM, 7500.0f);
}

TEST(SyntheticDrive, BurnsFuelSteadilyAndWarmsUpToAboutNinety) {
    const auto& samples = TenMinutes();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Fuel may stay level between steps but never rise.
        ASSERT_LE(samples[i].Fuel, samples[i - 1].Fuel) << "at " << MsOf(i) << " ms";
    }
    EXPECT_LT(samples.back().Fuel, samples.front().Fuel - 0.05f);
    EXPECT_LT(samples.front().EngTemp, 60.0f);
    EXPECT_NEAR(samples.back().EngTemp, 90.0f, 4.0f);
}

TEST(SyntheticDrive, PullsVacuumOffThrottleAndOilPressureFollowsRevs) {
    const auto& samples = TenMinutes();
    bool sawVacuum = false;
    bool sawBoost = false;
    for (const GaugePacket& p : samples) {
        // The exact comparisons with 0 and 1 only match samples whose throttle sits at those
        // bounds exactly.
        sawVacuum = sawVacuum || (p.Throttle == 0.0f && p.Turbo < 0.0f);
        sawBoost = sawBoost || (p.Throttle == 1.0f && p.Turbo > 0.5f);
    }
    EXPECT_TRUE(sawVacuum);
    EXPECT_TRUE(sawBoost);

    // Once warm, higher revs always mean more oil pressure.
    std::vector<GaugePacket> warm(samples.end() - 6000, samples.end());
    // Sorting by RPM and then walking neighbours checks monotonic pressure, with 0.05 of slack
    // between samples.
    std::sort(warm.begin(), warm.end(),
              [](const GaugePacket& a, const GaugePacket& b) { return a.RPM < b.RPM; });
    for (std::size_t i = 1; i < warm.size(); ++i) {
        ASSERT_GE(warm[i].OilPress + 0.05f, warm[i - 1].OilPress);
    }
}

TEST(SyntheticDrive, LightsShiftAndRedLineOnlyHighInTheRevs) {
    int shiftLit = 0;
    int redLineLit = 0;
    for (const GaugePacket& p : TenMinutes()) {
        // Each flag must be set exactly when RPM reaches its threshold, in both directions.
        ASSERT_EQ(Has(p, gauge_flags::kShiftLight), p.RPM >= SyntheticDrive::kShiftLightRpm);
        ASSERT_EQ(Has(p, gauge_flags::kRedLine), p.RPM >= SyntheticDrive::kRedLineRpm);
        shiftLit += Has(p, gauge_flags::kShiftLight) ? 1 : 0;
        redLineLit += Has(p, gauge_flags::kRedLine) ? 1 : 0;
    }
    EXPECT_GT(shiftLit, 0);
    EXPECT_GT(redLineLit, 0);
    // Red line lit on fewer samples than the shift light, as its threshold is higher.
    EXPECT_LT(redLineLit, shiftLit);
}

TEST(SyntheticDrive, BlinksEachTurnSignalNowAndThen) {
    const auto& samples = TenMinutes();
    for (const std::uint16_t signal : {gauge_flags::kSignalLeft, gauge_flags::kSignalRight}) {
        SCOPED_TRACE(signal == gauge_flags::kSignalLeft ? "left" : "right");
        std::vector<std::int64_t> switchOns;
        std::size_t litSamples = 0;
        // Rising edges only: a signal already lit at sample 0 is not counted as a switch-on.
        for (std::size_t i = 1; i < samples.size(); ++i) {
            litSamples += Has(samples[i], signal) ? 1u : 0u;
            if (Has(samples[i], signal) && !Has(samples[i - 1], signal)) {
                switchOns.push_back(MsOf(i));
            }
        }
        // A few flashes in every lap, but off most of the time.
        ASSERT_GE(switchOns.size(), 10u);
        // Lit on under 5% of samples.
        EXPECT_LT(litSamples, samples.size() / 20);

        // Within one burst the lamp comes on again every 1/1.5 s.
        int flashesInBursts = 0;
        for (std::size_t i = 1; i < switchOns.size(); ++i) {
            const std::int64_t gap = switchOns[i] - switchOns[i - 1];
            // A gap under 2 s counts as the next flash within one burst; longer gaps are treated
            // as a new burst. Each in-burst gap must match the blink period to within two steps
            // (20 ms).
            if (gap < 2000) {
                ++flashesInBursts;
                EXPECT_NEAR(static_cast<double>(gap), 1000.0 / SyntheticDrive::kSignalBlinkHz,
                            2.0 * kStepMs);
            }
        }
        EXPECT_GT(flashesInBursts, 0);
    }
}

TEST(SyntheticDrive, TimeStampWrapsLikeAThirtyTwoBitCounter) {
    const SyntheticDrive drive;
    // wrap = 2^32. At 2^31 - 1 ms Time reads INT32_MAX, one ms later it reads INT32_MIN, and at
    // 2^32 + 5 ms it reads 5. So Time is the millisecond count modulo 2^32, read as signed.
    const std::int64_t wrap = std::int64_t{1} << 32;
    EXPECT_EQ(drive.At(std::chrono::milliseconds(wrap / 2 - 1)).Time,
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(drive.At(std::chrono::milliseconds(wrap / 2)).Time,
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(drive.At(std::chrono::milliseconds(wrap + 5)).Time, 5);
}

TEST(SyntheticDrive, EveryPacketSurvivesTheDatagram) {
    const SyntheticDrive drive;
    // A 37 ms step samples about 8100 times that fall off the 10 ms grid used elsewhere.
    for (std::int64_t ms = 0; ms <= 300'000; ms += 37) {
        const GaugePacket packet = drive.At(std::chrono::milliseconds(ms));
        const auto decoded = DecodeGaugePacket(EncodeGaugeDatagram(packet));
        ASSERT_TRUE(decoded.has_value());
        // Equality of the whole packet means every field, including the float values, must
        // round-trip exactly.
        ASSERT_EQ(*decoded, packet) << "at " << ms << " ms";
    }
}

}  // namespace
