#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "companions/capture/capture_reader.h"
#include "companions/feed/feed_source.h"

struct ReplayPace {
    double speed = 1;   // above 0: the recorded gaps are divided by it
    double maxGap = 5;  // seconds: the longest wait between two datagrams
};

// The datagrams of a capture to one UDP port, read as they are sent, in the
// file's order. Each is due when it was captured after the first, the gaps divided
// by the speed; a stamp earlier than one before it is due at once. A wait longer
// than pace.maxGap after the latest stamp so far is shortened to it, and so is
// every due time after.
class ReplaySource : public FeedSource {
public:
    // Hears one line about the first gap shortened.
    using Notice = std::function<void(const std::string&)>;

    ReplaySource(std::unique_ptr<std::istream> capture, std::uint16_t capturePort, ReplayPace pace,
                 Notice notice);

    std::optional<double> DueSeconds(std::int64_t index) override;
    std::vector<std::byte> Datagram(std::int64_t index,
                                    std::chrono::milliseconds sinceStart) override;

    const CaptureReader& Reader() const { return m_reader; }
    std::int64_t ShortenedGaps() const { return m_shortenedGaps; }

private:
    void Take(const DatagramRecord& record);

    std::unique_ptr<std::istream> m_capture;
    CaptureReader m_reader;
    ReplayPace m_pace;
    Notice m_notice;

    std::int64_t m_index = -1;  // of the datagram held, -1 before the first
    bool m_exhausted = false;
    std::vector<std::byte> m_payload;
    double m_due = 0;
    CaptureTime m_first;
    CaptureTime m_latest;           // the latest stamp so far
    double m_shortenedSeconds = 0;  // taken off every due time from here on
    std::int64_t m_shortenedGaps = 0;
};

struct ReplayRefusal {
    std::string message;  // one line, naming the file
    int exitStatus = 2;   // 1 when the capture holds nothing to send
};

// Opens the capture at `path` and reads it up to its first datagram to
// `capturePort`, so that a file that cannot be replayed is refused before
// anything is sent.
std::variant<std::unique_ptr<ReplaySource>, ReplayRefusal> OpenReplay(const std::string& path,
                                                                      std::uint16_t capturePort,
                                                                      ReplayPace pace,
                                                                      ReplaySource::Notice notice);

// The lines said on standard error once a replay has ended: what was skipped, how
// many gaps were shortened, how the file ended.
struct ReplayEnding {
    std::vector<std::string> lines;
    bool failed = false;  // the file was damaged or unreadable past its start
};
ReplayEnding DescribeReplayEnd(const std::string& path, const ReplaySource& source);
