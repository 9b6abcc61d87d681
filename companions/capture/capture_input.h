#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>

// A capture file's bytes read front to back from a stream, counting the offset
// reached and keeping the system's reason when reading fails.
class CaptureInput {
public:
    explicit CaptureInput(std::istream& in) : m_in(in) {}

    // Fills `bytes`; fewer are read only at the end of the file or on a failure.
    std::size_t Read(std::span<std::byte> bytes);
    // Passes over `count` bytes; fewer only at the end of the file or on a failure.
    std::uint64_t Skip(std::uint64_t count);

    std::uint64_t Offset() const { return m_offset; }
    // Why reading failed, e.g. "Is a directory"; none while it has not.
    const std::optional<std::string>& Failure() const { return m_failure; }

private:
    void NoteFailure();

    std::istream& m_in;
    std::uint64_t m_offset = 0;
    std::optional<std::string> m_failure;
};
