/*
 * Turns a whole capture into a ReadBack for the reader's tests. ReadAll wraps the bytes in a
 * MemoryStream, and ReadFrom pulls datagrams from CaptureReader until Next returns nothing. Only
 * then does it copy the reader's end, problem, skipped counts and format. ExpectComplete and
 * ExpectProblems check those results.
 */
#include "tests/unit/capture/read_back.h"

#include <gtest/gtest.h>

#include "tests/unit/capture/memory_stream.h"

std::vector<std::string> ReadBack::Payloads() const {
    // Payloads in arrival order, for comparing with a plain list of strings.
    std::vector<std::string> payloads;
    for (const Datagram& datagram : datagrams) {
        payloads.push_back(datagram.payload);
    }
    return payloads;
}

ReadBack ReadFrom(std::istream& in, std::uint16_t port) {
    CaptureReader reader(in, port);
    ReadBack read;
    while (const auto datagram = reader.Next()) {
        read.datagrams.push_back(
            {datagram->captured, datagram->udp.source, datagram->udp.destination,
             std::string(reinterpret_cast<const char*>(datagram->udp.payload.data()),
                         datagram->udp.payload.size()),
             datagram->offset});
    }
    // Read only after Next has returned nothing, when the reader has stopped and these values are
    // final.
    read.end = reader.End();
    read.problem = reader.Problem();
    read.skipped = reader.Skipped();
    read.format = reader.Format();
    return read;
}

ReadBack ReadAll(std::span<const std::byte> file, std::uint16_t port) {
    MemoryStream in(file);
    return ReadFrom(in, port);
}

void ExpectComplete(const ReadBack& read) {
    // A failure prints the reader's own message, so the broken case explains itself.
    EXPECT_EQ(read.end, CaptureEnd::Complete)
        << (read.problem ? read.problem->message : std::string("no problem said"));
    EXPECT_FALSE(read.problem.has_value());
}

void ExpectProblems(std::span<const ProblemCase> cases) {
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack read = ReadAll(c.file);
        EXPECT_EQ(read.end, c.end);
        EXPECT_EQ(read.datagrams.size(), c.wholeBefore);
        // ASSERT returns from ExpectProblems, so the cases after one that reports no problem are
        // not checked.
        ASSERT_TRUE(read.problem.has_value());
        EXPECT_EQ(read.problem->offset, c.offset);
        // For an offset of 8 the message must begin "at byte 8: ", hold the case's words and stay
        // on one line.
        EXPECT_TRUE(read.problem->message.starts_with("at byte " + std::to_string(c.offset) + ": "))
            << read.problem->message;
        EXPECT_NE(read.problem->message.find(c.words), std::string::npos) << read.problem->message;
        EXPECT_EQ(read.problem->message.find('\n'), std::string::npos);
    }
}
