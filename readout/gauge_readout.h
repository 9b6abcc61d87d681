#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "telemetry/gauge_flags.h"
#include "telemetry/gauge_packet.h"

// What the main window shows for one datagram: the texts of static controls
// 1002..1013 and the marks of check boxes 1014..1025, each indexed by ID minus
// the first ID of its kind. Every readout is complete; nothing carries over.
struct GaugeReadout {
    static constexpr int kFirstTextId = 1002;
    static constexpr int kFirstIndicatorId = 1014;
    static constexpr std::size_t kTextCount = 12;
    static constexpr std::size_t kIndicatorCount = 12;

    std::array<std::u16string, kTextCount> Texts;
    std::array<bool, kIndicatorCount> Indicators{};

    const std::u16string& TextOf(int controlId) const {
        return Texts.at(static_cast<std::size_t>(controlId - kFirstTextId));
    }
    bool IndicatorOf(int controlId) const {
        return Indicators.at(static_cast<std::size_t>(controlId - kFirstIndicatorId));
    }
};

// Bits of GaugePacket::Flags shown by check boxes 1014..1025, in ID order.
inline constexpr std::array<std::uint16_t, GaugeReadout::kIndicatorCount> kIndicatorMasks = {
    gauge_flags::kHeadlights, gauge_flags::kPitLimiter,  gauge_flags::kFullBeam,
    gauge_flags::kShiftLight, gauge_flags::kHandbrake,   gauge_flags::kTractionControl,
    gauge_flags::kSignalLeft, gauge_flags::kSignalRight, gauge_flags::kRedLine,
    gauge_flags::kOilWarning, gauge_flags::kKilometres,  gauge_flags::kBar,
};

GaugeReadout FormatGaugeReadout(const GaugePacket& packet);
