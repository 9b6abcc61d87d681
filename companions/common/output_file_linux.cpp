#include "companions/common/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of `path` with its final separator ("" for a bare name) and the
// name part.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The permissions a file created with mode 0666 gets: mkostemp makes 0600.
mode_t CreatedFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::variant<OutputFile, OutputFile::CreateError> OutputFile::Create(const std::string& path,
                                                                     Existing existing) {
    if (existing == Existing::Refuse) {
        // O_EXCL makes "is it there?" and "create it" one step: no other program can
        // put a file (or a link to one) there in between. It fails on a link too.
        const int descriptor =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            const int error = errno;
            return CreateError{error == EEXIST, std::strerror(error)};
        }
        return OutputFile(descriptor, path, path);
    }
    // The new file goes beside the old one, so that the rename stays on one file
    // system; a hidden name, unique by mkostemp's exclusive creation.
    auto [folder, name] = SplitPath(path);
    if (name.empty() || name == "." || name == "..") {
        return CreateError{false, std::strerror(EISDIR)};
    }
    // Only a file (or a link, which is replaced itself) is replaced: a rename would
    // put a regular file where a device such as /dev/null or a pipe was.
    struct stat there = {};
    if (lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
        return CreateError{false,
                           S_ISDIR(there.st_mode) ? std::strerror(EISDIR) : "not a regular file"};
    }
    std::string written = folder + "." + name + ".XXXXXX";
    const int descriptor = mkostemp(written.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return CreateError{false, std::strerror(error)};
    }
    fchmod(descriptor, CreatedFileMode());
    return OutputFile(descriptor, path, std::move(written));
}

OutputFile::OutputFile(std::intptr_t handle, std::string path, std::string writtenPath)
    : m_handle(handle), m_path(std::move(path)), m_writtenPath(std::move(writtenPath)) {}

void OutputFile::CloseHandleOf(std::intptr_t handle) {
    close(static_cast<int>(handle));
}

std::optional<std::string> OutputFile::Append(std::span<const std::byte> piece) {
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

std::optional<std::string> OutputFile::Commit() {
    // A write the system still held back can fail only here.
    if (close(static_cast<int>(m_handle.Take())) != 0) {
        return std::strerror(errno);
    }
    if (m_writtenPath == m_path) {
        return std::nullopt;
    }
    // rename replaces a link at m_path itself, never the file it points to.
    if (std::rename(m_writtenPath.c_str(), m_path.c_str()) != 0) {
        return std::strerror(errno);
    }
    m_writtenPath = m_path;
    return std::nullopt;
}

void OutputFile::Abandon() {
    m_handle.Reset();
    if (m_writtenPath != m_path) {
        unlink(m_writtenPath.c_str());
    }
}
