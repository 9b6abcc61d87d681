/*
 * Creates the rows' output file on a POSIX system, either straight under its name with O_EXCL or
 * as a hidden file in the same folder that Finish renames over the name. The handle closes itself
 * through CloseHandleOf, and the destructor unlinks a temporary file that never got its name, so a
 * run that stops early leaves the old file as it was. Write may be called any number of times,
 * then Finish once.
 */
#include "companions/decode/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// A new file in the folder of `path`, for the rows until it takes that name.
int CreateBeside(const std::string& path, std::string& temporaryPath) {
    // Example: "out/rows.csv" gives "out/.rows.csv.XXXXXX" and "rows.csv" gives
    // ".rows.csv.XXXXXX"; mkostemp fills in the six X's in place, and staying in the target's
    // folder keeps the later rename on one file system.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temporaryPath = folder + "." + name + ".XXXXXX";
    const int descriptor = mkostemp(temporaryPath.data(), O_CLOEXEC);
    if (descriptor >= 0) {
        // mkostemp makes it private; the rows get the mode a new file would have.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(descriptor, 0666 & ~mask);
    }
    return descriptor;
}

}  // namespace

std::variant<OutputFile, OutputFile::CreateError> OutputFile::Create(const std::string& path,
                                                                     bool replace) {
    if (!replace) {
        // O_EXCL makes "is it there?" and "create it" one step, and follows no link.
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            const int error = errno;
            return CreateError{error == EEXIST, Reason(error)};
        }
        return OutputFile(descriptor, path, "");
    }
    struct stat existing {};
    // lstat looks at the name itself and not at a link's target, so only a real folder is refused
    // here; a link is replaced later by the rename.
    if (lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return CreateError{false, Reason(EISDIR)};
    }
    std::string temporaryPath;
    const int descriptor = CreateBeside(path, temporaryPath);
    if (descriptor < 0) {
        return CreateError{false, Reason(errno)};
    }
    return OutputFile(descriptor, path, std::move(temporaryPath));
}

OutputFile::OutputFile(std::intptr_t handle, std::string path, std::string temporaryPath)
    : m_handle(handle), m_path(std::move(path)), m_temporaryPath(std::move(temporaryPath)) {}

// The source's temporary path is emptied so that its destructor unlinks nothing this object now
// owns.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_handle(std::move(other.m_handle)),
      m_path(std::move(other.m_path)),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {})) {}

OutputFile::~OutputFile() {
    m_handle.Reset();
    if (!m_temporaryPath.empty()) {
        unlink(m_temporaryPath.c_str());
    }
}

void OutputFile::CloseHandleOf(std::intptr_t handle) {
    close(static_cast<int>(handle));
}

std::optional<std::string> OutputFile::Write(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write cut short by a signal (EINTR) is retried; a write of zero bytes would loop
        // forever, so it is reported as a full disk.
        const ssize_t got =
            write(static_cast<int>(m_handle.Get()), bytes.data() + written, bytes.size() - written);
        if (got > 0) {
            written += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            return Reason(errno);
        } else if (got == 0) {
            return Reason(ENOSPC);
        }
    }
    return std::nullopt;
}

std::optional<std::string> OutputFile::Finish() {
    const int descriptor = static_cast<int>(m_handle.Take());
    if (close(descriptor) != 0) {
        return Reason(errno);
    }
    if (m_temporaryPath.empty()) {
        return std::nullopt;
    }
    // rename replaces whatever has the name, a link included, in one step.
    if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        return Reason(errno);
    }
    // Cleared so the destructor does not unlink the file under its new name.
    m_temporaryPath.clear();
    return std::nullopt;
}
