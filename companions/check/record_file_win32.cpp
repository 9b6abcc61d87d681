/*
 * Windows side of RecordFile: converts the UTF-8 path to UTF-16, opens the file with CreateFileW
 * and appends pieces with WriteFile. When a write fails part-way, the file is cut back to its last
 * whole piece. m_size counts only whole pieces, so it is both the point a failed Append returns to
 * and what Size reports.
 */
#include "companions/check/record_file.h"

#include <algorithm>
#include <utility>

#include <windows.h>

#include "companions/check/wide_text_win32.h"

namespace {

// The command line's file name, which arrives as UTF-8 (ProgramArguments), as UTF-16.
std::wstring WidePath(const std::string& path) {
    // The first call only measures: with no buffer, it returns the UTF-16 length that sizes the
    // buffer for the second call.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
    return wide;
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::variant<RecordFile, RecordFile::CreateError> RecordFile::Create(const std::string& path,
                                                                     Existing existing) {
    // CREATE_NEW makes "is it there?" and "create it" one step of the system.
    const DWORD disposition = existing == Existing::Refuse ? CREATE_NEW : CREATE_ALWAYS;
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Both codes count as "exists", so the caller can tell a refused existing file apart from
    // every other failure.
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return CreateError{error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS,
                           SystemErrorText(error)};
    }
    return RecordFile(reinterpret_cast<std::intptr_t>(file));
}

RecordFile::RecordFile(std::intptr_t handle) : m_handle(handle) {}

void RecordFile::CloseHandleOf(std::intptr_t handle) {
    CloseHandle(AsHandle(handle));
}

std::optional<std::string> RecordFile::Append(std::span<const std::byte> piece) {
    const HANDLE file = AsHandle(m_handle.Get());
    std::size_t written = 0;
    while (written < piece.size()) {
        DWORD got = 0;
        // WriteFile takes a DWORD length, so each call writes at most 1 GiB. A larger piece takes
        // several turns of the loop.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(piece.size() - written, 1u << 30));
        if (WriteFile(file, piece.data() + written, chunk, &got, nullptr) && got > 0) {
            written += got;
            continue;
        }
        const DWORD error = GetLastError();
        // A disk that filled up part-way through leaves part of the piece behind.
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(m_size);
        // Moving the pointer back to m_size and then calling SetEndOfFile drops the partial piece
        // and leaves the pointer where the next Append writes. When nothing was written, there is
        // nothing to undo.
        if (written > 0 && SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) {
            SetEndOfFile(file);
        }
        // A call that reports success yet writes nothing leaves ERROR_SUCCESS, and that case is
        // reported as a full disk.
        return SystemErrorText(error == ERROR_SUCCESS ? ERROR_DISK_FULL : error);
    }
    m_size += written;
    return std::nullopt;
}
