#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "telemetry/gauge_packet.h"

// A made-up but plausible drive round a small circuit, as a pure function of the
// time since the start: a standing start, then the same lap over and over, each of
// five straights and corners with shifts through gears 1 to 6. The same time always
// gives the same packet, so any sample can be checked on its own.
class SyntheticDrive {
public:
    static constexpr float kIdleRpm = 900;
    static constexpr float kRevLimitRpm = 8000;
    static constexpr float kShiftLightRpm = 7100;
    static constexpr float kRedLineRpm = 7500;
    static constexpr std::uint8_t kTopGear = 6;
    static constexpr double kSignalBlinkHz = 1.5;

    SyntheticDrive();

    GaugePacket At(std::chrono::milliseconds sinceStart) const;

private:
    enum class Phase { Standing, Accelerating, Braking, Cornering };
    struct SignalWindow {
        double from = 0;  // seconds into the segment
        double to = 0;
        std::uint16_t flag = 0;
    };
    struct Segment {
        Phase phase = Phase::Standing;
        double start = 0;   // seconds into the lap
        double length = 0;  // seconds
        double entrySpeed = 0;
        double exitSpeed = 0;
        int entryGear = 1;
        std::vector<double> shiftTimes;  // seconds into the segment
        std::vector<SignalWindow> signals;
    };
    struct Lap {
        std::vector<Segment> segments;
        double length = 0;
        double exitSpeed = 0;
        int exitGear = 1;
    };
    // What the car does at one moment, before the slow engine values are added.
    struct Motion {
        double speed = 0;
        int gear = 1;
        double throttle = 0;
        double brake = 0;
        double clutch = 0;
        double rpm = 0;
        std::uint16_t flags = 0;
    };

    static Segment MakeSegment(Phase phase, double length, double entrySpeed, double exitSpeed,
                               int entryGear);
    static Lap BuildLap(double entrySpeed, int entryGear, bool standingStart);
    static Motion MotionIn(const Segment& segment, double t);

    Lap m_firstLap;
    Lap m_lap;  // every lap after the first
};
