/*
 * Windows form of InputFile: Open gets a HANDLE for a path, turning the UTF-8 name into a wide
 * one, or takes the standard input for "-". It refuses folders and consoles and marks pipes as
 * inputs whose reads wait. Read first looks into a pipe in short slices until bytes are there, its
 * writer has gone or the stop is set, and then reads no more than is waiting, so ReadFile returns
 * at once.
 */
#include "companions/decode/input_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "companions/common/console_interrupt_win32.h"
#include "companions/common/wide_text_win32.h"

namespace {

// How long a read of a pipe that has nothing waits before it looks again; Ctrl+C
// ends the wait at once.
constexpr DWORD kWaitSliceMilliseconds = 50;

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::variant<InputFile, std::string> InputFile::Open(const std::string& path,
                                                     const std::atomic<bool>&) {
    const bool standardInput = path == "-";
    // The sharing flags let other programs keep the file open for writing or deleting while it is
    // read.
    HANDLE handle = standardInput
                        ? GetStdHandle(STD_INPUT_HANDLE)
                        : CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // GetStdHandle can yield null when the process has no standard input; null and an invalid
    // handle are both treated as failure.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        const DWORD error = GetLastError();
        // The error is kept before GetFileAttributesW, which may replace it. CreateFileW cannot
        // open a folder like this, so the attributes say whether the reason is a folder.
        const DWORD attributes = standardInput ? INVALID_FILE_ATTRIBUTES
                                               : GetFileAttributesW(WideFromUtf8(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return std::string("it is a folder, not a capture");
        }
        return SystemErrorText(error);
    }
    // Made before the checks, so an owned handle is closed on every early return.
    InputFile file(reinterpret_cast<std::intptr_t>(handle), !standardInput, false);
    const DWORD type = GetFileType(handle);
    DWORD mode = 0;
    // Only a character device that answers GetConsoleMode is refused; other character devices are
    // read.
    if (type == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0) {
        return std::string("it is a console: pipe a capture into it, or name the file");
    }
    file.m_waits = type == FILE_TYPE_PIPE;
    return file;
}

InputFile::~InputFile() {
    if (m_owned && m_handle != -1) {
        CloseHandle(AsHandle(m_handle));
    }
}

InputFile::ReadResult InputFile::Read(std::span<std::byte> bytes, const std::atomic<bool>& stop) {
    const HANDLE handle = AsHandle(m_handle);
    // ReadFile takes a DWORD count, so the request is capped at 1 GiB.
    auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    // A read of a pipe cannot be cut short: it waits here for bytes to be there.
    while (m_waits && !stop.load()) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                return {};  // its writer has gone: the end
            }
            m_waits = false;  // a pipe that cannot be looked into is read as it comes
            break;
        }
        if (waiting > 0) {
            // Reading no more than is waiting keeps ReadFile from blocking.
            size = std::min(size, waiting);
            break;
        }
        // Waiting on the interrupt event lets Ctrl+C end the slice at once.
        if (ConsoleInterruptEvent() != nullptr) {
            WaitForSingleObject(ConsoleInterruptEvent(), kWaitSliceMilliseconds);
        } else {
            Sleep(kWaitSliceMilliseconds);
        }
    }
    if (stop.load()) {
        return {};
    }
    DWORD got = 0;
    if (!ReadFile(handle, bytes.data(), size, &got, nullptr)) {
        const DWORD error = GetLastError();
        // A broken pipe or the end of the file is the end (0 bytes, no error); any other failure
        // becomes EIO.
        return {0, error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : EIO};
    }
    return {got, 0};
}
