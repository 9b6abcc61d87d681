/*
 * Wraps an istream to read and skip capture bytes, advancing m_offset by what each call actually
 * got. The first hard failure's reason is kept, and every later Read returns 0.
 */
#include "companions/capture/capture_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

std::size_t CaptureInput::Read(std::span<std::byte> bytes) {
    if (m_failure || bytes.empty()) {
        return 0;
    }
    // Cleared so that a stale errno is not taken as this read's reason.
    errno = 0;
    m_in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(m_in.gcount());
    m_offset += got;
    NoteFailure();
    return got;
}

std::uint64_t CaptureInput::Skip(std::uint64_t count) {
    // ignore takes a streamsize, so counts larger than it go in steps.
    constexpr auto kLargestStep =
        static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max());
    std::uint64_t skipped = 0;
    while (skipped < count && !m_failure && m_in.good()) {
        const std::uint64_t step = std::min(count - skipped, kLargestStep);
        errno = 0;
        m_in.ignore(static_cast<std::streamsize>(step));
        const auto got = static_cast<std::uint64_t>(m_in.gcount());
        skipped += got;
        m_offset += got;
        NoteFailure();
        // A short step means the end of the file or a failure: no further steps.
        if (got < step) {
            break;
        }
    }
    return skipped;
}

// A stream reports a failed read as bad; the end of the file only as eof and fail.
void CaptureInput::NoteFailure() {
    // Only the first failure's reason is kept.
    if (m_in.bad() && !m_failure) {
        m_failure = errno != 0 ? std::string(std::strerror(errno)) : std::string("read error");
    }
}
