#include "companions/feed/feed_profile.h"

#include <cmath>

#include "companions/feed/drive_profile.h"
#include "companions/feed/worst_profile.h"

std::optional<FeedProfile> FeedProfileNamed(std::string_view name) {
    for (const FeedProfileName& known : kFeedProfiles) {
        if (known.name == name) {
            return known.profile;
        }
    }
    return std::nullopt;
}

std::chrono::milliseconds DatagramMoment::Due() const {
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::floor(static_cast<double>(index) * 1000.0 / rate)));
}

GaugePacket FeedPackets::At(const DatagramMoment& moment) const {
    switch (m_profile) {
        case FeedProfile::Lap:
            return m_lap.At(moment.sinceStart);
        case FeedProfile::Drive:
            return DriveProfilePacket(moment);
        case FeedProfile::Worst:
            return WorstProfilePacket(moment);
    }
    return m_lap.At(moment.sinceStart);
}
