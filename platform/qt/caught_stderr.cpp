/*
 * Points descriptor 2 at an in-memory file and keeps a duplicate of the original to put back.
 * Written checks the file's size, and Restore brings back the original stream.
 */
#include "platform/qt/caught_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

CaughtStderr::CaughtStderr() {
    m_file = memfd_create("stderr", MFD_CLOEXEC);
    if (m_file < 0) {
        return;
    }
    // Text already buffered goes to the real stream before the swap.
    std::fflush(stderr);
    m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved < 0 || dup2(m_file, STDERR_FILENO) < 0) {
        // On failure, the original stream stays in place and Working reports false.
        Restore();
    }
}

bool CaughtStderr::Written() const {
    std::fflush(stderr);
    struct stat status = {};
    // A file that could not be made or checked counts as written.
    return m_file < 0 || fstat(m_file, &status) != 0 || status.st_size != 0;
}

void CaughtStderr::Restore() {
    if (m_saved >= 0) {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    if (m_file >= 0) {
        close(m_file);
        m_file = -1;
    }
}
