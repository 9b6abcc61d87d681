#pragma once

#include <array>
#include <cstddef>
#include <string>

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
    0x0020,  // 1014 Headlights
    0x0008,  // 1015 Pit limiter
    0x0002,  // 1016 Full beam
    0x0001,  // 1017 Shift light
    0x0004,  // 1018 Handbrake
    0x0010,  // 1019 Traction control
    0x0040,  // 1020 Signal left
    0x0080,  // 1021 Signal right
    0x0100,  // 1022 Red line
    0x0200,  // 1023 Oil warning
    0x4000,  // 1024 KM
    0x8000,  // 1025 BAR
};

GaugeReadout FormatGaugeReadout(const GaugePacket& packet);
