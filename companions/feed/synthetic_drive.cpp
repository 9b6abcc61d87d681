/*
 * Generates an invented drive for the demo car as a pure function of the time since start. The
 * five circuit sections each become three timed segments: an accelerating straight, braking and a
 * corner. Each segment's entry and exit speed, gear and shift moments are worked out in closed
 * form, so evaluating a moment needs no simulation. The first lap starts standing, and every later
 * lap repeats one lap built from the first lap's exit. At finds the segment for a moment, takes
 * the motion there, and derives boost, coolant, fuel, oil pressure and flags from it.
 */
#include "companions/feed/synthetic_drive.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "companions/feed/demo_car.h"
#include "companions/feed/time_stamp.h"
#include "telemetry/gauge_flags.h"

namespace {

// One straight and the corner at its end.
struct Section {
    // In seconds, as is cornerSeconds.
    double straightSeconds;
    double cornerSpeed;  // metres per second
    double cornerSeconds;
};

constexpr std::array<Section, 5> kCircuit = {{
    {14.0, 22.0, 3.0},
    {6.0, 30.0, 2.5},
    {9.0, 18.0, 3.5},
    {24.0, 40.0, 2.0},
    {7.0, 26.0, 3.0},
}};
// The long straight, where the car pulls out to pass and back in again.
constexpr std::size_t kOvertakingSection = 3;

// Engine revolutions per minute for each metre per second, gears 1 to 6.
constexpr std::array<double, 6> kRpmPerSpeed = {400.0, 280.0, 210.0, 165.0, 135.0, 112.0};
// In first gear, at 400 rpm per m/s, this upshift comes at 19.25 m/s.
constexpr double kUpshiftRpm = 7700.0;
// Downshifts go to the lowest gear that keeps the engine below this.
constexpr double kDownshiftCeilingRpm = 6800.0;
constexpr double kLaunchRpm = 3500.0;
constexpr double kEngineIdleRpm = static_cast<double>(SyntheticDrive::kIdleRpm);
constexpr double kEngineLimitRpm = static_cast<double>(SyntheticDrive::kRevLimitRpm);

// Speed on a straight closes on the top speed with this time constant.
constexpr double kTopSpeed = 68.0;
// After 12 s on a straight, the gap to top speed has shrunk to about 37% of what it was.
constexpr double kAccelerationSeconds = 12.0;
// Braking from 40 to 22 m/s takes 18 / 9.5, about 1.9 s.
constexpr double kBrakingDeceleration = 9.5;  // metres per second squared
constexpr double kStandingSeconds = 2.0;
// The dip around each shift lasts 0.24 s in all.
constexpr double kShiftHalfSeconds = 0.12;

constexpr double kFuelAtStart = 0.82;
// One hundredth of the tank a minute: a full stint from 1.0 down to 0.04 takes 5760 s.
constexpr double kFuelPerSecond = 0.01 / 60.0;
constexpr double kFuelRefillBelow = 0.04;  // the tank is topped up to full there
constexpr double kCoolantAtStart = 40.0;
constexpr double kCoolantSettled = 90.0;
constexpr double kWarmUpSeconds = 150.0;

double RpmAt(double speed, int gear) {
    return speed * kRpmPerSpeed[static_cast<std::size_t>(gear - 1)];
}

// The gear a driver flat out on a straight is in at `speed`, never below `entryGear`.
int AcceleratingGear(int entryGear, double speed) {
    int gear = entryGear;
    while (gear < SyntheticDrive::kTopGear && RpmAt(speed, gear) >= kUpshiftRpm) {
        ++gear;
    }
    return gear;
}

// The gear a driver braking from `entryGear` has reached at `speed`.
int BrakingGear(int entryGear, double speed) {
    int gear = entryGear;
    while (gear > 1 && RpmAt(speed, gear - 1) <= kDownshiftCeilingRpm) {
        --gear;
    }
    return gear;
}

// At t = 0 this is the entry speed, and it closes on kTopSpeed without passing it from below.
double AcceleratingSpeed(double entrySpeed, double t) {
    return kTopSpeed - (kTopSpeed - entrySpeed) * std::exp(-t / kAccelerationSeconds);
}

// 1 at a shift, falling to 0 kShiftHalfSeconds either side of it.
double ShiftDip(const std::vector<double>& shiftTimes, double t) {
    // The peaks combine by maximum: 0.06 s from a shift gives 0.5.
    double dip = 0;
    for (const double shift : shiftTimes) {
        dip = std::max(dip, 1.0 - std::abs(t - shift) / kShiftHalfSeconds);
    }
    return dip;
}

double SmoothStep(double x) {
    const double clamped = std::clamp(x, 0.0, 1.0);
    return clamped * clamped * (3.0 - 2.0 * clamped);
}

// Lit in the first half of each blink period, so a signal lights as it is switched on.
bool BlinkIsLit(double secondsSinceSwitchOn) {
    const double phase = std::fmod(secondsSinceSwitchOn * SyntheticDrive::kSignalBlinkHz, 1.0);
    return phase < 0.5;
}

double FuelAt(double seconds) {
    const double stintSeconds = (1.0 - kFuelRefillBelow) / kFuelPerSecond;
    // The start is placed 1080 s into a stint, so 0 s gives 0.82, and 4680 s reaches 0.04 and
    // jumps back to 1.0.
    const double intoStint = (1.0 - kFuelAtStart) / kFuelPerSecond + seconds;
    return 1.0 - kFuelPerSecond * std::fmod(intoStint, stintSeconds);
}

}  // namespace

// The first lap starts from rest in first gear. The repeating lap starts from where the first lap
// ends.
SyntheticDrive::SyntheticDrive() : m_firstLap(BuildLap(0.0, 1, true)) {
    m_lap = BuildLap(m_firstLap.exitSpeed, m_firstLap.exitGear, false);
    // Settle on a lap that ends in the gear it starts in, so laps join without a jump.
    for (int attempt = 0; attempt < 4 && m_lap.exitGear != m_lap.segments.front().entryGear;
         ++attempt) {
        m_lap = BuildLap(m_lap.exitSpeed, m_lap.exitGear, false);
    }
}

SyntheticDrive::Segment SyntheticDrive::MakeSegment(Phase phase, double length, double entrySpeed,
                                                    double exitSpeed, int entryGear) {
    Segment segment;
    segment.phase = phase;
    segment.length = length;
    segment.entrySpeed = entrySpeed;
    segment.exitSpeed = exitSpeed;
    segment.entryGear = entryGear;
    return segment;
}

SyntheticDrive::Lap SyntheticDrive::BuildLap(double entrySpeed, int entryGear, bool standingStart) {
    Lap lap;
    double clock = 0;
    double speed = entrySpeed;
    int gear = entryGear;
    // Each segment starts where the one before it ended, so lap.length ends up as the sum of all
    // segment lengths.
    auto add = [&](Segment segment) {
        segment.start = clock;
        clock += segment.length;
        lap.segments.push_back(std::move(segment));
    };

    if (standingStart) {
        // Two seconds at rest before the first straight.
        add(MakeSegment(Phase::Standing, kStandingSeconds, 0.0, 0.0, 1));
        speed = 0;
        gear = 1;
    }
    for (std::size_t index = 0; index < kCircuit.size(); ++index) {
        const Section& section = kCircuit[index];

        Segment straight = MakeSegment(Phase::Accelerating, section.straightSeconds, speed,
                                       AcceleratingSpeed(speed, section.straightSeconds), gear);
        // Solving AcceleratingSpeed for each shift speed gives its moment. From rest, the upshift
        // out of 1st at 19.25 m/s comes at 12 · ln(68 / 48.75), about 4.0 s. Only shifts inside
        // the straight's speed range are kept.
        for (int from = gear; from < kTopGear; ++from) {
            const double shiftSpeed =
                kUpshiftRpm / kRpmPerSpeed[static_cast<std::size_t>(from - 1)];
            if (shiftSpeed > straight.entrySpeed && shiftSpeed < straight.exitSpeed) {
                straight.shiftTimes.push_back(
                    kAccelerationSeconds *
                    std::log((kTopSpeed - straight.entrySpeed) / (kTopSpeed - shiftSpeed)));
            }
        }
        // On the long straight the right signal blinks from 4 to 7.5 s and the left from 11 to
        // 13.5 s.
        if (index == kOvertakingSection) {
            straight.signals = {{4.0, 7.5, gauge_flags::kSignalRight},
                                {11.0, 13.5, gauge_flags::kSignalLeft}};
        }
        speed = straight.exitSpeed;
        gear = AcceleratingGear(gear, speed);
        add(std::move(straight));

        // A straight that ends below the corner speed gets a braking segment of zero length, and
        // the corner is taken at that lower speed.
        Segment braking = MakeSegment(
            Phase::Braking, std::max(0.0, speed - section.cornerSpeed) / kBrakingDeceleration,
            speed, std::min(speed, section.cornerSpeed), gear);
        for (int from = gear; from > 1; --from) {
            const double shiftSpeed =
                kDownshiftCeilingRpm / kRpmPerSpeed[static_cast<std::size_t>(from - 2)];
            // The `>=` lets a downshift at exactly the corner speed count, as BrakingGear's `<=`
            // does.
            if (shiftSpeed < braking.entrySpeed && shiftSpeed >= braking.exitSpeed) {
                braking.shiftTimes.push_back((braking.entrySpeed - shiftSpeed) /
                                             kBrakingDeceleration);
            }
        }
        speed = braking.exitSpeed;
        gear = BrakingGear(gear, speed);
        add(std::move(braking));

        add(MakeSegment(Phase::Cornering, section.cornerSeconds, speed, speed, gear));
    }
    lap.length = clock;
    lap.exitSpeed = speed;
    lap.exitGear = gear;
    return lap;
}

SyntheticDrive::Motion SyntheticDrive::MotionIn(const Segment& segment, double t) {
    Motion motion;
    motion.gear = segment.entryGear;
    double floorRpm = kEngineIdleRpm;
    switch (segment.phase) {
        case Phase::Standing: {
            // Clutch down, revving up for the launch in the last half second.
            const double launch = SmoothStep((t - (segment.length - 0.5)) / 0.5);
            motion.clutch = 1.0;
            motion.throttle = 0.6 * launch;
            floorRpm = kEngineIdleRpm + (kLaunchRpm - kEngineIdleRpm) * launch;
            break;
        }
        case Phase::Accelerating: {
            motion.speed = AcceleratingSpeed(segment.entrySpeed, t);
            motion.gear = AcceleratingGear(segment.entryGear, motion.speed);
            const double dip = ShiftDip(segment.shiftTimes, t);
            // Pulling away in first the clutch slips until the engine is at launch revs.
            const double slip =
                motion.gear == 1 ? std::clamp(1.0 - RpmAt(motion.speed, 1) / kLaunchRpm, 0.0, 1.0)
                                 : 0.0;
            motion.clutch = std::max(dip, slip);
            motion.throttle = 1.0 - 0.85 * dip;
            if (slip > 0) {
                floorRpm = kLaunchRpm;
            }
            if (motion.gear == 1) {
                motion.flags |= gauge_flags::kTractionControl;
            }
            for (const SignalWindow& window : segment.signals) {
                if (t >= window.from && t < window.to && BlinkIsLit(t - window.from)) {
                    motion.flags |= window.flag;
                }
            }
            break;
        }
        case Phase::Braking: {
            // Speed falls linearly until it reaches the exit speed, then holds there.
            motion.speed =
                std::max(segment.exitSpeed, segment.entrySpeed - kBrakingDeceleration * t);
            motion.gear = BrakingGear(segment.entryGear, motion.speed);
            const double dip = ShiftDip(segment.shiftTimes, t);
            motion.clutch = dip;
            motion.throttle = 0.4 * dip;  // a blip to match revs on each downshift
            // Brake pressure eases from 0.95 to 0.45 over the segment.
            motion.brake = 0.95 - 0.5 * std::clamp(t / segment.length, 0.0, 1.0);
            break;
        }
        case Phase::Cornering: {
            const double progress = std::clamp(t / segment.length, 0.0, 1.0);
            // Speed sags by up to 4% at mid-corner and is back at the entry speed on the way out.
            motion.speed =
                segment.entrySpeed * (1.0 - 0.04 * std::sin(std::numbers::pi * progress));
            // Starting at 0.45 picks up where the braking segment ended, and reaches zero after
            // 0.5 s.
            motion.brake = 0.45 * std::max(0.0, 1.0 - t / 0.5);  // trailing off from the braking
            motion.throttle = 0.7 * SmoothStep(progress);
            break;
        }
    }
    // The engine's revs are at least the floor, and always between idle and the rev limit.
    motion.rpm = std::clamp(std::max(RpmAt(motion.speed, motion.gear), floorRpm), kEngineIdleRpm,
                            kEngineLimitRpm);
    return motion;
}

GaugePacket SyntheticDrive::At(std::chrono::milliseconds sinceStart) const {
    // Negative times count as zero.
    const double seconds =
        static_cast<double>(std::max(sinceStart.count(), std::int64_t{0})) / 1000.0;
    const Lap& lap = seconds < m_firstLap.length ? m_firstLap : m_lap;
    const double intoLap = seconds < m_firstLap.length
                               ? seconds
                               : std::fmod(seconds - m_firstLap.length, m_lap.length);
    // The last segment starting at or before this moment. The first starts at 0 and intoLap is
    // never negative, so one is always found.
    auto segment = std::find_if(lap.segments.rbegin(), lap.segments.rend(),
                                [&](const Segment& s) { return s.start <= intoLap; });
    const Motion motion = MotionIn(*segment, intoLap - segment->start);

    // 1 at the start, falling to about 0.37 after 150 s.
    const double coldness = std::exp(-seconds / kWarmUpSeconds);
    const double load = (motion.rpm - kEngineIdleRpm) / (kEngineLimitRpm - kEngineIdleRpm);
    // The turbo spools from 2500 rpm and is fully spooled at 5500 rpm.
    const double spool = std::clamp((motion.rpm - 2500.0) / 3000.0, 0.0, 1.0);

    GaugePacket packet;
    packet.Time = TimeStampOf(sinceStart);
    packet.Car = std::u16string(kDemoCarName);
    packet.Gear = static_cast<std::uint8_t>(motion.gear);
    packet.Speed = static_cast<float>(motion.speed);
    packet.RPM = static_cast<float>(motion.rpm);
    // Vacuum with the throttle shut, boost once the turbo spools up.
    packet.Turbo =
        static_cast<float>(-0.3 * (1.0 - motion.throttle) + 1.2 * motion.throttle * spool);
    // Coolant climbs from 40 towards 90. A swing of up to 1.2 once per lap grows in as the engine
    // warms.
    packet.EngTemp = static_cast<float>(
        kCoolantSettled - (kCoolantSettled - kCoolantAtStart) * coldness +
        1.2 * (1.0 - coldness) * std::sin(2.0 * std::numbers::pi * seconds / m_lap.length));
    packet.Fuel = static_cast<float>(FuelAt(seconds));
    packet.OilPress = static_cast<float>(1.2 + 4.3 * load + 0.8 * coldness);  // thick when cold
    packet.Throttle = static_cast<float>(motion.throttle);
    packet.Brake = static_cast<float>(motion.brake);
    packet.Clutch = static_cast<float>(motion.clutch);

    // Headlights, kilometres and bar are set in every packet.
    std::uint16_t flags =
        motion.flags | gauge_flags::kHeadlights | gauge_flags::kKilometres | gauge_flags::kBar;
    if (packet.RPM >= kShiftLightRpm) {
        flags |= gauge_flags::kShiftLight;
    }
    if (packet.RPM >= kRedLineRpm) {
        flags |= gauge_flags::kRedLine;
    }
    packet.Flags = flags;
    return packet;
}
