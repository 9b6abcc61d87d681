#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "telemetry/gauge_flags.h"
#include "telemetry/gauge_packet.h"

// The twelve lines of text of the readout.
enum class ReadoutLine : std::uint8_t {
    Time,
    Car,
    Gear,
    Speed,
    Rpm,
    Turbo,
    Fuel,
    EngineTemperature,
    OilPressure,
    Throttle,
    Brake,
    Clutch,
};
inline constexpr std::size_t kReadoutLineCount = static_cast<std::size_t>(ReadoutLine::Clutch) + 1;

// The twelve dashboard lights of the readout.
enum class ReadoutMark : std::uint8_t {
    Headlights,
    PitLimiter,
    FullBeam,
    ShiftLight,
    Handbrake,
    TractionControl,
    SignalLeft,
    SignalRight,
    RedLine,
    OilWarning,
    Kilometres,
    Bar,
};
inline constexpr std::size_t kReadoutMarkCount = static_cast<std::size_t>(ReadoutMark::Bar) + 1;

// What the main window shows for one datagram: a text per line and an on/off
// state per mark. Every readout is complete; nothing carries over.
struct GaugeReadout {
    std::array<std::u16string, kReadoutLineCount> Texts;  // indexed by ReadoutLine
    std::array<bool, kReadoutMarkCount> Marks{};          // indexed by ReadoutMark

    std::u16string& Text(ReadoutLine line) { return Texts[static_cast<std::size_t>(line)]; }
    const std::u16string& Text(ReadoutLine line) const {
        return Texts[static_cast<std::size_t>(line)];
    }
    bool Mark(ReadoutMark mark) const { return Marks[static_cast<std::size_t>(mark)]; }
};

// The bit of GaugePacket::Flags behind each mark, indexed by ReadoutMark.
inline constexpr std::array<std::uint16_t, kReadoutMarkCount> kMarkFlags = {
    gauge_flags::kHeadlights, gauge_flags::kPitLimiter,  gauge_flags::kFullBeam,
    gauge_flags::kShiftLight, gauge_flags::kHandbrake,   gauge_flags::kTractionControl,
    gauge_flags::kSignalLeft, gauge_flags::kSignalRight, gauge_flags::kRedLine,
    gauge_flags::kOilWarning, gauge_flags::kKilometres,  gauge_flags::kBar,
};

GaugeReadout FormatGaugeReadout(const GaugePacket& packet);
