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

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "";
}

// What is at `path` when it is no file to write, a link to one included; empty
// for a file, a link to a file or to nothing, or nothing at all.
std::string NotAFile(const std::string& path) {
    struct stat there = {};
    if (lstat(path.c_str(), &there) != 0) {
        return {};
    }
    if (!S_ISLNK(there.st_mode)) {
        return KindOf(there.st_mode);
    }
    struct stat target = {};
    if (stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)) {
        return {};
    }
    return std::string("a link to ") + KindOf(target.st_mode);
}

OutputFile::CreateError NotAFileError(std::string what) {
    return {false, "it is " + what + ", not a file: a file name is needed", std::move(what)};
}

// The new file takes the old one's owner where the process may give it (root may;
// anyone may keep a group they are in), then its permissions, which a change of
// owner would clear of set-ID bits.
void TakeOwnerAndPermissions(int descriptor, const struct stat& old) {
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    fchmod(descriptor, old.st_mode & 07777);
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
            if (std::string what = NotAFile(path); !what.empty()) {
                return NotAFileError(std::move(what));
            }
            return CreateError{error == EEXIST, std::strerror(error)};
        }
        return OutputFile(descriptor, path, path);
    }
    // The new file goes beside the old one, so that the rename stays on one file
    // system; a hidden name, unique by mkostemp's exclusive creation.
    auto [folder, name] = SplitPath(path);
    if (name.empty() || name == "." || name == "..") {
        return NotAFileError("a folder");
    }
    // Only a file (or a link, which is replaced itself) is replaced: a rename would
    // put a regular file where a device such as /dev/null or a pipe was.
    if (std::string what = NotAFile(path); !what.empty()) {
        return NotAFileError(std::move(what));
    }
    std::string written = folder + "." + name + ".XXXXXX";
    const int descriptor = mkostemp(written.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return CreateError{false, std::strerror(error)};
    }
    struct stat there = {};
    if (lstat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode)) {
        TakeOwnerAndPermissions(descriptor, there);
    } else {
        fchmod(descriptor, CreatedFileMode());
    }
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
    if (m_handle.Get() != Handle::kNone) {
        RemoveWritten();
    }
    m_handle.Reset();
}

void OutputFile::RemoveWritten() {
    // Only the file this object made: another put under its name since is left.
    struct stat made = {};
    struct stat there = {};
    if (fstat(static_cast<int>(m_handle.Get()), &made) == 0 &&
        lstat(m_writtenPath.c_str(), &there) == 0 && made.st_dev == there.st_dev &&
        made.st_ino == there.st_ino) {
        unlink(m_writtenPath.c_str());
    }
}
