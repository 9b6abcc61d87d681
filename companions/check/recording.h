#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "companions/check/recording_summary.h"
#include "companions/check/udp_listener.h"
#include "companions/common/output_file.h"

// The --record capture of one run: a classic pcap file that stops growing at its
// size limit, and that is put in its place (or, with nothing recorded over an
// existing file, left out) when the run ends.
class Recording {
public:
    // The file created with its header written, or the one-line reason it is not.
    static std::variant<Recording, std::string> Start(const std::string& path, bool replace,
                                                      std::uint64_t limit);

    // Writes `datagram`, or counts it as not recorded once the limit is reached;
    // the one-line reason when the file cannot be written, which ends the run.
    std::optional<std::string> Keep(const ReceivedDatagram& datagram,
                                    std::span<const std::byte> payload);

    // Closes the file and puts it in its place. The summary for the report, and the
    // one-line reason when the file could not be put there.
    std::pair<RecordingSummary, std::optional<std::string>> Finish();

private:
    Recording(OutputFile file, std::string path, bool replace, std::uint64_t limit);

    OutputFile m_file;
    std::string m_path;
    bool m_replace;
    std::uint64_t m_limit;
    std::int64_t m_recorded = 0;
    std::int64_t m_notRecorded = 0;
    bool m_full = false;
};
