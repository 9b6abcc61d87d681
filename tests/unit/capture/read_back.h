#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "companions/capture/capture_reader.h"

// What a capture reader yields for a whole file, its payloads copied out, for the
// reader's tests to compare.
inline constexpr std::uint16_t kPort = 40000;

struct ReadBack {
    struct Datagram {
        CaptureTime captured;
        Ipv4Endpoint source;
        Ipv4Endpoint destination;
        std::string payload;
        std::uint64_t offset = 0;
    };
    std::vector<Datagram> datagrams;
    CaptureEnd end = CaptureEnd::NotYet;
    std::optional<CaptureProblem> problem;
    SkippedPackets skipped;
    CaptureFormat format = CaptureFormat::Unknown;

    std::vector<std::string> Payloads() const;
};

ReadBack ReadFrom(std::istream& in, std::uint16_t port = kPort);
ReadBack ReadAll(std::span<const std::byte> file, std::uint16_t port = kPort);

// A whole file read with no problem; a failure names what the reader said.
void ExpectComplete(const ReadBack& read);

// A file the reader stops in, where and why.
struct ProblemCase {
    const char* name;
    std::vector<std::byte> file;
    CaptureEnd end;
    std::uint64_t offset;
    const char* words;            // a part of the message that says what is wrong
    std::size_t wholeBefore = 0;  // datagrams read before the problem
};
void ExpectProblems(std::span<const ProblemCase> cases);
