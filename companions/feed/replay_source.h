#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "companions/capture/pcap_reader.h"
#include "companions/feed/feed_source.h"

// The UDP payloads of a capture file, in the file's order, each due when it was
// captured after the first, the gaps divided by `speed`. A stamp earlier than the
// first one's is already due, so that datagram is sent at once.
class ReplaySource : public FeedSource {
public:
    // `file` holds the whole capture; `speed` is above 0.
    static std::variant<ReplaySource, PcapReadError> FromCapture(std::vector<std::byte> file,
                                                                 double speed);

    ReplaySource(ReplaySource&&) = default;
    ReplaySource& operator=(ReplaySource&&) = default;

    std::optional<double> DueSeconds(std::int64_t index) const override;
    std::vector<std::byte> Datagram(std::int64_t index,
                                    std::chrono::milliseconds sinceStart) override;

    std::size_t DatagramCount() const { return m_contents.datagrams.size(); }
    // Packets of the capture that are not UDP datagrams over IPv4, not replayed.
    std::int64_t Skipped() const { return m_contents.skipped; }

private:
    ReplaySource(std::vector<std::byte> file, PcapContents contents, double speed)
        : m_file(std::move(file)), m_contents(std::move(contents)), m_speed(speed) {}

    // The payloads refer into m_file, whose bytes stay put when it is moved.
    std::vector<std::byte> m_file;
    PcapContents m_contents;
    double m_speed;
};

// "skipped 3 packets that are not UDP over IPv4".
std::string SkippedText(std::int64_t skipped);

// Reads the capture file at `path` and makes a source of it; on failure yields a
// one-line message naming the file (and, for a malformed one, the byte offset).
std::variant<ReplaySource, std::string> LoadReplay(const std::string& path, double speed);
