/*
 * Replays a capture file as a FeedSource. Records are read one at a time through CaptureReader
 * only as DueSeconds asks for higher indices, and only the latest payload is kept. Each due time
 * is measured from the first record, divided by the speed, less every second taken off by
 * --max-gap so far. OpenReplay reads up to the first datagram so that an empty or broken file is
 * refused before anything is sent. DescribeReplayEnd turns the reader's final state into the lines
 * shown at the end.
 */
#include "companions/feed/replay_source.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "companions/capture/capture_report.h"

namespace {

// What the ending's lines say became of the whole records.
constexpr const char* kReplayed = "replayed";

std::string SecondsText(double seconds) {
    std::array<char, 32> text{};
    // Up to six significant digits, so 0.5 shows as "0.5" and 12.5 as "12.5".
    std::snprintf(text.data(), text.size(), "%.6g", seconds);
    return text.data();
}

}  // namespace

ReplaySource::ReplaySource(std::unique_ptr<std::istream> capture, std::uint16_t capturePort,
                           ReplayPace pace, Notice notice, const std::atomic<bool>& stopRequested)
    : m_capture(std::move(capture)),
      m_reader(*m_capture, capturePort),
      m_pace(pace),
      m_notice(std::move(notice)) {
    // The reader stops reading once a stop is requested, and ends as interrupted.
    m_reader.StopWhen(stopRequested);
}

// Reading only moves forward. At index 3, asking for 5 reads two more records, while asking for 2
// returns none, as does any index past the end.
std::optional<double> ReplaySource::DueSeconds(std::int64_t index) {
    while (m_index < index && !m_exhausted) {
        const auto record = m_reader.Next();
        if (!record) {
            m_exhausted = true;
            break;
        }
        Take(*record);
    }
    if (index != m_index) {
        return std::nullopt;
    }
    return m_due;
}

// Returns the payload of the last record taken, whatever the index, so it must follow DueSeconds
// for the same index.
std::vector<std::byte> ReplaySource::Datagram(std::int64_t, std::chrono::milliseconds) {
    return m_payload;
}

void ReplaySource::Take(const DatagramRecord& record) {
    ++m_index;
    m_payload.assign(record.udp.payload.begin(), record.udp.payload.end());
    // The first record goes from index -1 to 0 and becomes the base every due time is measured
    // from.
    if (m_index == 0) {
        m_first = record.captured;
        m_latest = record.captured;
        m_due = 0;
        return;
    }
    // The wait is measured from the latest stamp so far, so a stamp earlier than that gives a
    // negative wait, which is never shortened. At speed 2, a 12 s gap becomes a 6 s wait, and with
    // maxGap 5 one second is taken off.
    const double wait = SecondsBetween(m_latest, record.captured) / m_pace.speed;
    if (wait > m_pace.maxGap) {
        m_shortenedSeconds += wait - m_pace.maxGap;
        // Only the first shortened gap is announced, with datagrams counted from 1.
        if (++m_shortenedGaps == 1 && m_notice) {
            m_notice("datagram " + std::to_string(m_index + 1) + " was due " + SecondsText(wait) +
                     " s after the one before; sending it after " + SecondsText(m_pace.maxGap) +
                     " s (--max-gap)");
        }
    }
    m_latest = std::max(m_latest, record.captured);
    // With records at 0, 10 and 20 s, speed 1 and maxGap 5, the due times are 0, 5 and 10 s.
    m_due = SecondsBetween(m_first, record.captured) / m_pace.speed - m_shortenedSeconds;
}

std::variant<std::unique_ptr<ReplaySource>, ReplayRefusal> OpenReplay(
    const std::string& path, std::uint16_t capturePort, ReplayPace pace,
    ReplaySource::Notice notice, const std::atomic<bool>& stopRequested) {
    // errno is cleared so that no earlier value is reported. An open that fails without setting it
    // is reported as "not found".
    errno = 0;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!file->is_open()) {
        const int error = errno;
        return ReplayRefusal{
            CannotOpenCaptureText(path, error != 0 ? std::strerror(error) : "not found")};
    }
    auto source = std::make_unique<ReplaySource>(std::move(file), capturePort, pace,
                                                 std::move(notice), stopRequested);
    // Reading the first datagram here is what lets a file with nothing to send be refused.
    if (source->DueSeconds(0)) {
        return source;
    }
    const CaptureReader& reader = source->Reader();
    CaptureEndReport report = ReportCaptureEnd(path, reader, kReplayed);
    if (report.interrupted) {
        // Interrupted before the first datagram: say what was read, and end well.
        return ReplayRefusal{report.skipped.value_or(std::string()), 0};
    }
    if (report.failure) {
        return ReplayRefusal{std::move(*report.failure)};
    }
    // Nothing to send exits with 1, adding the skipped packets and a cut last record where there
    // are any.
    const std::string skipped = SkippedPacketsText(reader.Skipped(), capturePort);
    std::string message = path + ": nothing to send: no UDP datagram over IPv4 to port " +
                          std::to_string(capturePort) + " in the capture";
    if (!skipped.empty()) {
        message += "; " + skipped;
    }
    if (reader.End() == CaptureEnd::CutRecord) {
        message += "; " + reader.Problem()->message;
    }
    return ReplayRefusal{message, 1};
}

ReplayEnding DescribeReplayEnd(const std::string& path, const ReplaySource& source) {
    CaptureEndReport report = ReportCaptureEnd(path, source.Reader(), kReplayed);
    ReplayEnding ending;
    if (report.skipped) {
        ending.lines.push_back(std::move(*report.skipped));
    }
    // A single shortened gap was already announced by the notice, so the count is only repeated
    // when there were more.
    if (source.ShortenedGaps() > 1) {
        ending.lines.push_back(path + ": shortened " + std::to_string(source.ShortenedGaps()) +
                               " gaps between datagrams (--max-gap)");
    }
    ending.failed = report.failure.has_value();
    // The cut end comes before the failure. Only the failure marks the replay as failed.
    for (auto* line : {&report.cutEnd, &report.failure}) {
        if (*line) {
            ending.lines.push_back(std::move(**line));
        }
    }
    return ending;
}
