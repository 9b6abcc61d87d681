/*
 * Points descriptor 2 at /dev/null and keeps a close-on-exec duplicate of the original for Release
 * to put back.
 */
#include "platform/qt/held_back_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

HeldBackStderr::HeldBackStderr() {
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) {
        return;
    }
    // Text already buffered is flushed first so it still reaches the real stream.
    std::fflush(stderr);
    m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0) {
        dup2(nowhere, STDERR_FILENO);
    }
    close(nowhere);
}

void HeldBackStderr::Release() {
    if (m_saved < 0) {
        return;
    }
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
}
