#include "companions/feed/drive_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "companions/feed/demo_car.h"
#include "companions/feed/time_stamp.h"
#include "telemetry/gauge_flags.h"

namespace {

// Up from first to sixth, then braking back down to second; each held one step.
constexpr std::array<int, 10> kGearOfStep = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2};
constexpr double kLapSeconds =
    static_cast<double>(kDriveGearStepMs * static_cast<std::int64_t>(kGearOfStep.size())) / 1000.0;
constexpr double kAcceleratingSeconds = 9.0;  // the six upward steps
constexpr double kSlowestSpeed = 8.0;         // metres per second, at the hairpin
constexpr double kFastestSpeed = 57.5;        // at the end of the straight
constexpr double kShiftHalfSeconds = 0.12;

// Engine revolutions per minute for each metre per second, gears 1 to 6.
constexpr std::array<double, 6> kRpmPerSpeed = {400.0, 280.0, 210.0, 165.0, 135.0, 112.0};
constexpr double kIdleRpm = 900.0;
constexpr double kRevLimitRpm = 8000.0;

constexpr double kFuelAtStart = 0.82;
constexpr double kFuelPerSecond = 0.01 / 60.0;
constexpr double kFuelRefillBelow = 0.04;

constexpr std::uint16_t kSteadyLights =
    gauge_flags::kHeadlights | gauge_flags::kKilometres | gauge_flags::kBar;

// A sensor reading `value` to the nearest `step`, its last step following the
// datagram's parity: two consecutive readings are then always an odd number of
// steps apart, however slowly or quickly the value itself moves. Every step is
// far above single precision's and the readout's six decimals.
float Reading(double value, double step, bool odd) {
    const double evenSteps = 2.0 * std::round(value / (2.0 * step));
    return static_cast<float>(step * (evenSteps + (odd ? 1.0 : 0.0)));
}

double SpeedAt(double intoLap) {
    const double span = kFastestSpeed - kSlowestSpeed;
    if (intoLap < kAcceleratingSeconds) {
        return kSlowestSpeed + span * intoLap / kAcceleratingSeconds;
    }
    return kFastestSpeed -
           span * (intoLap - kAcceleratingSeconds) / (kLapSeconds - kAcceleratingSeconds);
}

// 1 at a gear change, falling to 0 kShiftHalfSeconds either side of it.
double ShiftDip(double intoStep, double stepSeconds) {
    const double fromShift = std::min(intoStep, stepSeconds - intoStep);
    return std::max(0.0, 1.0 - fromShift / kShiftHalfSeconds);
}

double FuelAt(double seconds) {
    const double stintSeconds = (1.0 - kFuelRefillBelow) / kFuelPerSecond;
    const double intoStint = (1.0 - kFuelAtStart) / kFuelPerSecond + seconds;
    return 1.0 - kFuelPerSecond * std::fmod(intoStint, stintSeconds);
}

}  // namespace

GaugePacket DriveProfilePacket(const DatagramMoment& moment) {
    const std::chrono::milliseconds due = moment.Due();
    const bool odd = moment.index % 2 != 0;
    const std::int64_t step = due.count() / kDriveGearStepMs;
    const double stepSeconds = static_cast<double>(kDriveGearStepMs) / 1000.0;
    const double seconds = static_cast<double>(due.count()) / 1000.0;
    const double intoLap = std::fmod(seconds, kLapSeconds);
    const bool braking = intoLap >= kAcceleratingSeconds;

    const int gear = kGearOfStep[static_cast<std::size_t>(step) % kGearOfStep.size()];
    const double speed = SpeedAt(intoLap);
    const double rpm = std::clamp(speed * kRpmPerSpeed[static_cast<std::size_t>(gear - 1)],
                                  kIdleRpm, kRevLimitRpm);
    const double load = (rpm - kIdleRpm) / (kRevLimitRpm - kIdleRpm);
    const double dip = ShiftDip(std::fmod(seconds, stepSeconds), stepSeconds);
    // Flat out but for a lift at each upshift; off it with a blip at each downshift.
    const double throttle = braking ? 0.02 + 0.35 * dip : 0.95 - 0.8 * dip;
    const double brake = braking ? 0.9 - 0.4 * (intoLap - kAcceleratingSeconds) /
                                             (kLapSeconds - kAcceleratingSeconds)
                                 : 0.0;
    const double spool = std::clamp((rpm - 2500.0) / 3000.0, 0.0, 1.0);
    const double turbo = -0.3 * (1.0 - throttle) + 1.2 * throttle * spool;
    const double coolant = 89.0 + 1.5 * std::sin(2.0 * std::numbers::pi * seconds / 120.0) + load;

    GaugePacket packet;
    packet.Time = TimeStampOf(due);
    packet.Car = std::u16string(kDemoCarName);
    packet.Gear = static_cast<std::uint8_t>(gear);
    packet.Speed = Reading(speed, 0.001, odd);
    packet.RPM = Reading(rpm, 0.1, odd);
    packet.Turbo = Reading(turbo, 0.0001, odd);
    packet.EngTemp = Reading(coolant, 0.001, odd);
    packet.Fuel = Reading(FuelAt(seconds), 0.00001, odd);
    packet.OilPress = Reading(1.2 + 4.3 * load, 0.0001, odd);
    packet.Throttle = Reading(throttle, 0.0001, odd);
    packet.Brake = Reading(brake, 0.0001, odd);
    packet.Clutch = Reading(0.9 * dip, 0.0001, odd);

    packet.Flags = kSteadyLights;
    if (std::fmod(seconds * kDriveSignalBlinkHz, 1.0) < 0.5) {
        packet.Flags |= gauge_flags::kSignalLeft | gauge_flags::kSignalRight;
    }
    return packet;
}
