#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <variant>

// One input of the decoder, read once, front to back: a file by its name, or the
// standard input for "-". Pipes, named pipes, /dev/stdin and a shell's <(...) are
// read as they come, so nothing is read twice.
class InputFile {
public:
    struct ReadResult {
        std::size_t got = 0;  // 0: the end, or a stop was asked for
        int error = 0;        // an errno value when reading failed
    };

    // The file at `path`, or why it cannot be read (the system's reason, one line). A
    // terminal or a folder is refused. Opening a named pipe that has no writer yet
    // waits for one, until `stop` is set.
    static std::variant<InputFile, std::string> Open(const std::string& path,
                                                     const std::atomic<bool>& stop);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Reads what is there, up to `bytes`, waiting for a pipe's writer to give more
    // or to go; a wait ends, as the end does, once `stop` is set.
    ReadResult Read(std::span<std::byte> bytes, const std::atomic<bool>& stop);

private:
    InputFile(std::intptr_t handle, bool owned, bool waits);

    std::intptr_t m_handle;  // a descriptor, or a HANDLE on Windows
    bool m_owned;            // closed at the end: not so the standard input
    bool m_waits;            // a pipe or a device: reads may wait
};

// The input at `path` as a stream for the capture reader; a failed read makes the
// stream bad, with errno its reason. Yields why it cannot be opened instead.
std::variant<std::unique_ptr<std::istream>, std::string> OpenInputStream(
    const std::string& path, const std::atomic<bool>& stop);
