#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "companions/feed/datagram_moment.h"
#include "companions/feed/synthetic_drive.h"
#include "telemetry/gauge_packet.h"

// What the datagrams of a feed describe.
enum class FeedProfile { Lap, Drive, Worst };

struct FeedProfileName {
    std::string_view name;
    FeedProfile profile;
    std::string_view summary;  // for the --help text, at most 49 characters
};

inline constexpr std::array<FeedProfileName, 3> kFeedProfiles = {{
    {"lap", FeedProfile::Lap, "a drive round a small circuit"},
    {"drive", FeedProfile::Drive, "a drive changing every number in every datagram"},
    {"worst", FeedProfile::Worst, "every text and light changing in every datagram"},
}};

std::optional<FeedProfile> FeedProfileNamed(std::string_view name);

// The packets of one profile. `lap` follows the measured clock; `drive` and `worst`
// are pure functions of the datagram's index and rate, so that a test can check
// every datagram of any run.
class FeedPackets {
public:
    explicit FeedPackets(FeedProfile profile) : m_profile(profile) {}

    GaugePacket At(const DatagramMoment& moment) const;

private:
    FeedProfile m_profile;
    SyntheticDrive m_lap;
};
