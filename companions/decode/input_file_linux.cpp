#include "companions/decode/input_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a read of a pipe waits before it looks at the stop again: a signal
// that comes just before the wait starts does not cut it short.
constexpr int kWaitSliceMilliseconds = 200;

}  // namespace

std::variant<InputFile, std::string> InputFile::Open(const std::string& path,
                                                     const std::atomic<bool>& stop) {
    const bool standardInput = path == "-";
    int descriptor = STDIN_FILENO;
    if (!standardInput) {
        // A signal cuts the wait for a named pipe's writer short (no SA_RESTART).
        do {
            descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR && !stop.load());
        if (descriptor < 0) {
            return errno == EINTR ? std::string("interrupted") : std::string(std::strerror(errno));
        }
    }
    InputFile file(descriptor, !standardInput, false);
    struct stat status = {};
    if (fstat(descriptor, &status) != 0) {
        return std::string(std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return std::string("it is a folder, not a capture");
    }
    if (isatty(descriptor) == 1) {
        return std::string("it is a terminal: pipe a capture into it, or name the file");
    }
    file.m_waits = !S_ISREG(status.st_mode);
    return file;
}

InputFile::~InputFile() {
    if (m_owned && m_handle >= 0) {
        close(static_cast<int>(m_handle));
    }
}

InputFile::ReadResult InputFile::Read(std::span<std::byte> bytes, const std::atomic<bool>& stop) {
    const int descriptor = static_cast<int>(m_handle);
    while (!stop.load()) {
        if (m_waits) {
            pollfd ready = {descriptor, POLLIN, 0};
            const int polled = poll(&ready, 1, kWaitSliceMilliseconds);
            if (polled == 0 || (polled < 0 && errno == EINTR)) {
                continue;
            }
        }
        const ssize_t got = read(descriptor, bytes.data(), bytes.size());
        if (got >= 0) {
            return {static_cast<std::size_t>(got), 0};
        }
        if (errno != EINTR && errno != EAGAIN) {
            return {0, errno};
        }
    }
    return {};
}
