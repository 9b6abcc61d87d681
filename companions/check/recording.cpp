/*
 * Drives the --record capture through OutputFile. Start creates the file and writes the pcap file
 * header. Keep appends one record per IPv4 datagram until the size limit is reached. Finish then
 * either commits the file to its path or, for a replacement that recorded nothing, abandons it.
 * Start must succeed before Keep, and Finish closes the file, so it comes last.
 */
#include "companions/check/recording.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "companions/capture/pcap_writer.h"
#include "companions/common/command_line.h"

std::variant<Recording, std::string> Recording::Start(const std::string& path, bool replace,
                                                      std::uint64_t limit) {
    auto created = OutputFile::Create(
        path, replace ? OutputFile::Existing::Replace : OutputFile::Existing::Refuse);
    if (const auto* error = std::get_if<OutputFile::CreateError>(&created)) {
        if (error->exists) {
            return Quoted(path) + " exists; --force replaces it";
        }
        return "cannot create " + Quoted(path) + ": " + error->message;
    }
    auto& file = std::get<OutputFile>(created);
    // A file whose pcap header could not be written is abandoned before the reason is returned, so
    // no Recording exists without its header.
    if (const auto error = file.Append(PcapFileHeader())) {
        file.Abandon();
        return "cannot write " + Quoted(path) + ": " + *error;
    }
    return Recording(std::move(file), path, replace, limit);
}

Recording::Recording(OutputFile file, std::string path, bool replace, std::uint64_t limit)
    : m_file(std::move(file)), m_path(std::move(path)), m_replace(replace), m_limit(limit) {}

std::optional<std::string> Recording::Keep(const ReceivedDatagram& datagram,
                                           std::span<const std::byte> payload) {
    if (datagram.sourceIPv6) {
        // IPv4 is checked first, so these datagrams are neither recorded nor counted in
        // m_notRecorded.
        return std::nullopt;  // the capture holds IPv4 only, as the window hears
    }
    const std::vector<std::byte> record =
        PcapRecord({{datagram.source, datagram.destination, payload}, datagram.received});
    // The limit covers the whole file, headers included. Once a record does not fit, m_full stays
    // set. For example, with a limit of 1000, a file of 980 bytes and a 40-byte record, every
    // later datagram is counted as not recorded, even one small enough to fit, so the capture
    // remains an unbroken prefix of the run.
    if (m_full || m_file.Size() + record.size() > m_limit) {
        m_full = true;
        ++m_notRecorded;
        return std::nullopt;
    }
    if (const auto error = m_file.Append(record)) {
        return "cannot write " + Quoted(m_path) + ": " + *error +
               "; the datagrams recorded before are kept";
    }
    ++m_recorded;
    return std::nullopt;
}

std::pair<RecordingSummary, std::optional<std::string>> Recording::Finish() {
    RecordingSummary summary{m_path, m_recorded, m_file.Size(), false, std::nullopt, m_notRecorded};
    if (m_full) {
        summary.limitReached = m_limit;
    }
    // With nothing recorded, a file that was there stays: an empty capture is no
    // better than the one it would replace.
    std::error_code error;
    // symlink_status does not follow a link, so a link at the path counts as something there even
    // when its target is gone.
    if (m_replace && m_recorded == 0 &&
        std::filesystem::symlink_status(m_path, error).type() !=
            std::filesystem::file_type::not_found) {
        m_file.Abandon();
        summary.leftAsItWas = true;
        return {summary, std::nullopt};
    }
    // When Commit fails, the message names WrittenPath, so the user learns where the recorded data
    // is.
    if (auto failure = m_file.Commit()) {
        return {summary, "cannot put the recording at " + Quoted(m_path) + ": " + *failure +
                             "; it is in " + Quoted(m_file.WrittenPath())};
    }
    return {summary, std::nullopt};
}
