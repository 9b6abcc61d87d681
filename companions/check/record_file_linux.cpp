#include "companions/check/record_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

std::variant<RecordFile, RecordFile::CreateError> RecordFile::Create(const std::string& path,
                                                                     Existing existing) {
    // O_EXCL makes "is it there?" and "create it" one step: no other program can put a
    // file (or a link to one) there in between.
    const int mode = existing == Existing::Refuse ? O_EXCL : O_TRUNC;
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0666);
    if (descriptor < 0) {
        const int error = errno;
        return CreateError{error == EEXIST, std::strerror(error)};
    }
    return RecordFile(descriptor);
}

RecordFile::RecordFile(std::intptr_t handle) : m_handle(handle) {}

void RecordFile::CloseHandleOf(std::intptr_t handle) {
    close(static_cast<int>(handle));
}

std::optional<std::string> RecordFile::Append(std::span<const std::byte> piece) {
    const int descriptor = static_cast<int>(m_handle.Get());
    std::size_t written = 0;
    while (written < piece.size()) {
        const ssize_t got = write(descriptor, piece.data() + written, piece.size() - written);
        if (got > 0) {
            written += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A disk that filled up part-way through leaves part of the piece behind.
        const int error = got < 0 ? errno : ENOSPC;
        if (written > 0 && ftruncate(descriptor, static_cast<off_t>(m_size)) == 0) {
            lseek(descriptor, static_cast<off_t>(m_size), SEEK_SET);
        }
        return std::strerror(error);
    }
    m_size += written;
    return std::nullopt;
}
