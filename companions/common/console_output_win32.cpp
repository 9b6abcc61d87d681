// Linked into the executable itself: nothing refers to this object, which only sets
// up the console for the program's output while it runs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>

namespace {

// The program writes UTF-8, and its live progress line ends in "\033[K". On a
// console, the runtime's text mode would convert each write from its own code page,
// and an unbuffered stream hands a character's bytes over one at a time; in binary
// mode with a buffer, every flush reaches the console whole, as UTF-8. Files and
// pipes keep the runtime's defaults. The console's code page and mode are its
// user's: they are put back at exit.
class ConsoleOutput {
public:
    ConsoleOutput() : m_output(GetStdHandle(STD_OUTPUT_HANDLE)) {
        m_codePage = GetConsoleOutputCP();
        if (m_codePage != 0) {
            SetConsoleOutputCP(CP_UTF8);
        }
        if (GetConsoleMode(m_output, &m_mode) != 0) {
            m_restoreMode = SetConsoleMode(m_output, m_mode | ENABLE_PROCESSED_OUTPUT |
                                                         ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
        }
        WriteWhole(stdout, m_outputBuffer);
        WriteWhole(stderr, m_errorBuffer);
    }
    ~ConsoleOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (m_restoreMode) {
            SetConsoleMode(m_output, m_mode);
        }
        if (m_codePage != 0) {
            SetConsoleOutputCP(m_codePage);
        }
    }
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

private:
    using Buffer = std::array<char, 16 * 1024>;

    static void WriteWhole(std::FILE* stream, Buffer& buffer) {
        DWORD mode = 0;
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
            return;
        }
        _setmode(_fileno(stream), _O_BINARY);
        std::setvbuf(stream, buffer.data(), _IOFBF, buffer.size());
    }

    HANDLE m_output;
    UINT m_codePage = 0;  // 0: no console
    DWORD m_mode = 0;
    bool m_restoreMode = false;
    Buffer m_outputBuffer{};
    Buffer m_errorBuffer{};
};

const ConsoleOutput g_consoleOutput;

}  // namespace
