/*
 * Starts Windows Sockets once for the whole process through a function-local static. Its
 * destructor cleans up at exit, but only if the start succeeded.
 */
#include "companions/common/windows_sockets_win32.h"

#include <winsock2.h>

#include "companions/common/wide_text_win32.h"

namespace {

class SocketsSession {
public:
    SocketsSession() {
        WSADATA data{};
        // WSAStartup returns its error code directly rather than through WSAGetLastError; zero
        // means started.
        m_error = WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~SocketsSession() {
        if (m_error == 0) {
            WSACleanup();
        }
    }
    SocketsSession(const SocketsSession&) = delete;
    SocketsSession& operator=(const SocketsSession&) = delete;

    int Error() const { return m_error; }

private:
    int m_error = 0;
};

}  // namespace

std::optional<std::string> StartWindowsSockets() {
    // Initialised on the first call only, so a failed start is never retried and later calls see
    // the same result.
    static const SocketsSession session;
    if (session.Error() != 0) {
        return "cannot start Windows Sockets: " +
               SystemErrorText(static_cast<std::uint32_t>(session.Error()));
    }
    return std::nullopt;
}
