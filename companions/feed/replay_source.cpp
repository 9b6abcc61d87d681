#include "companions/feed/replay_source.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

std::variant<ReplaySource, PcapReadError> ReplaySource::FromCapture(std::vector<std::byte> file,
                                                                    double speed) {
    auto read = ReadPcap(file);
    if (auto* error = std::get_if<PcapReadError>(&read)) {
        return std::move(*error);
    }
    return ReplaySource(std::move(file), std::get<PcapContents>(std::move(read)), speed);
}

std::optional<double> ReplaySource::DueSeconds(std::int64_t index) const {
    const auto& datagrams = m_contents.datagrams;
    if (index < 0 || static_cast<std::size_t>(index) >= datagrams.size()) {
        return std::nullopt;
    }
    const auto sinceFirst =
        datagrams[static_cast<std::size_t>(index)].captured - datagrams.front().captured;
    return std::chrono::duration<double>(sinceFirst).count() / m_speed;
}

std::vector<std::byte> ReplaySource::Datagram(std::int64_t index, std::chrono::milliseconds) {
    const auto payload = m_contents.datagrams.at(static_cast<std::size_t>(index)).payload;
    return {payload.begin(), payload.end()};
}

std::string SkippedText(std::int64_t skipped) {
    return "skipped " + std::to_string(skipped) +
           (skipped == 1 ? " packet that is not" : " packets that are not") + " UDP over IPv4";
}

std::variant<ReplaySource, std::string> LoadReplay(const std::string& path, double speed) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    std::vector<char> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    std::vector<std::byte> file(text.size());
    std::memcpy(file.data(), text.data(), text.size());

    auto source = ReplaySource::FromCapture(std::move(file), speed);
    if (const auto* error = std::get_if<PcapReadError>(&source)) {
        return path + ": " + error->message;
    }
    auto& replay = std::get<ReplaySource>(source);
    if (replay.DatagramCount() == 0) {
        return path + ": no UDP datagram over IPv4 in the capture (" +
               SkippedText(replay.Skipped()) + ")";
    }
    return std::move(replay);
}
