/*
 * Starts Windows Sockets once for the process through a function-local static session. Its
 * constructor records a WSAStartup failure. Its destructor runs at process exit and calls
 * WSACleanup only if the start succeeded.
 */
#include "base/windows_sockets_win32.h"

#include <winsock2.h>

namespace {

class SocketsSession {
public:
    explicit SocketsSession(WORD version) {
        WSADATA data{};
        const int error = WSAStartup(version, &data);
        if (error != 0) {
            m_error = static_cast<std::uint32_t>(error);
            return;
        }
        // WSAStartup can succeed yet agree on a different version, and this is treated as a
        // failure.
        if (data.wVersion != version) {
            // A layer that offers only another version is released at once.
            WSACleanup();
            m_error = WSAVERNOTSUPPORTED;
            return;
        }
        m_started = true;
    }
    ~SocketsSession() {
        if (m_started) {
            WSACleanup();
        }
    }
    SocketsSession(const SocketsSession&) = delete;
    SocketsSession& operator=(const SocketsSession&) = delete;

    std::uint32_t Error() const { return m_error; }

private:
    bool m_started = false;
    std::uint32_t m_error = 0;
};

}  // namespace

std::uint32_t StartWindowsSockets(std::uint8_t major, std::uint8_t minor) {
    // The static is built on the first call only, so the version arguments of later calls are
    // ignored.
    static const SocketsSession session(MAKEWORD(major, minor));
    return session.Error();
}
