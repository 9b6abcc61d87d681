#include "companions/common/file_layer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_layer {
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

// The new file takes the old one's owner where the process may give it (root may;
// anyone may keep a group they are in), then its permissions, which a change of
// owner would clear of set-ID bits.
void TakeOwnerAndPermissions(int descriptor, const struct stat& old) {
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    fchmod(descriptor, old.st_mode & 07777);
}

int DescriptorOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

// A link to a file or to nothing is no obstacle: it is replaced, or refused as a
// name that is taken.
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

std::variant<Made, Failure> CreateNew(const std::string& path) {
    // O_EXCL fails on a link too, whatever it leads to.
    const int descriptor =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int error = errno;
        return Failure{error == EEXIST, std::strerror(error)};
    }
    return Made{descriptor, path};
}

std::variant<Made, Failure> CreateBeside(const std::string& path) {
    auto [folder, name] = SplitPath(path);
    if (name.empty() || name == "." || name == "..") {
        return Failure{false, {}, "a folder"};
    }
    // A hidden name, unique by mkostemp's exclusive creation.
    std::string written = folder + "." + name + ".XXXXXX";
    const int descriptor = mkostemp(written.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return Failure{false, std::strerror(error)};
    }
    struct stat there = {};
    const bool replacesFile = lstat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode);
    if (replacesFile) {
        TakeOwnerAndPermissions(descriptor, there);
    } else {
        fchmod(descriptor, CreatedFileMode());
    }
    return Made{descriptor, std::move(written), replacesFile};
}

Written Write(std::intptr_t handle, std::span<const std::byte> bytes) {
    Written written;
    while (written.bytes < bytes.size()) {
        const ssize_t got =
            write(DescriptorOf(handle), bytes.data() + written.bytes, bytes.size() - written.bytes);
        if (got > 0) {
            written.bytes += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        written.error = std::strerror(got < 0 ? errno : ENOSPC);
        break;
    }
    return written;
}

void CutTo(std::intptr_t handle, std::uint64_t size) {
    if (ftruncate(DescriptorOf(handle), static_cast<off_t>(size)) == 0) {
        lseek(DescriptorOf(handle), static_cast<off_t>(size), SEEK_SET);
    }
}

void Close(std::intptr_t handle) {
    close(DescriptorOf(handle));
}

std::optional<std::string> CloseReporting(std::intptr_t handle) {
    if (close(DescriptorOf(handle)) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

// The new file took the old one's owner and permissions when it was made.
std::optional<std::string> Rename(const std::string& written, const std::string& path,
                                  bool /*replacesFile*/) {
    if (std::rename(written.c_str(), path.c_str()) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

void RemoveMade(std::intptr_t handle, const std::string& path) {
    // Only the file this handle has: another put under its name since is left.
    struct stat made = {};
    struct stat there = {};
    if (fstat(DescriptorOf(handle), &made) == 0 && lstat(path.c_str(), &there) == 0 &&
        made.st_dev == there.st_dev && made.st_ino == there.st_ino) {
        unlink(path.c_str());
    }
}

}  // namespace file_layer
