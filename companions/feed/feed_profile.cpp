/*
 * Looks profiles up by name in kFeedProfiles and picks each datagram's packet by profile. The lap
 * sees only the measured time; drive and worst see the whole moment.
 */
#include "companions/feed/feed_profile.h"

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

GaugePacket FeedPackets::At(const DatagramMoment& moment) const {
    switch (m_profile) {
        case FeedProfile::Lap:
            return m_lap.At(moment.sinceStart);
        case FeedProfile::Drive:
            return DriveProfilePacket(moment);
        case FeedProfile::Worst:
            return WorstProfilePacket(moment);
    }
    // Reached only for a value outside the three enumerators, which gets the lap.
    return m_lap.At(moment.sinceStart);
}
