#include "companions/common/output_file.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <windows.h>

#include "companions/common/wide_text_win32.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// CREATE_NEW makes "is it there?" and "create it" one step of the system, and
// fails on a link as on any other name that is taken.
HANDLE CreateNew(const std::string& path) {
    return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::variant<OutputFile, OutputFile::CreateError> OutputFile::Create(const std::string& path,
                                                                     Existing existing) {
    if (existing == Existing::Refuse) {
        const HANDLE file = CreateNew(path);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return CreateError{error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS,
                               SystemErrorText(error)};
        }
        return OutputFile(reinterpret_cast<std::intptr_t>(file), path, path);
    }
    // Only a file is replaced, never a folder.
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return CreateError{false, SystemErrorText(ERROR_DIRECTORY)};
    }
    // The new file goes beside the old one, under a name of this process's own.
    static std::atomic<unsigned> attempt{0};
    for (int tries = 0; tries < 100; ++tries) {
        const std::string written = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string(attempt++) + ".part";
        const HANDLE file = CreateNew(written);
        if (file != INVALID_HANDLE_VALUE) {
            return OutputFile(reinterpret_cast<std::intptr_t>(file), path, written);
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return CreateError{false, SystemErrorText(error)};
        }
    }
    return CreateError{false, SystemErrorText(ERROR_FILE_EXISTS)};
}

OutputFile::OutputFile(std::intptr_t handle, std::string path, std::string writtenPath)
    : m_handle(handle), m_path(std::move(path)), m_writtenPath(std::move(writtenPath)) {}

void OutputFile::CloseHandleOf(std::intptr_t handle) {
    CloseHandle(AsHandle(handle));
}

std::optional<std::string> OutputFile::Append(std::span<const std::byte> piece) {
    const HANDLE file = AsHandle(m_handle.Get());
    std::size_t written = 0;
    while (written < piece.size()) {
        DWORD got = 0;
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
        if (written > 0 && SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) {
            SetEndOfFile(file);
        }
        return SystemErrorText(error == ERROR_SUCCESS ? ERROR_DISK_FULL : error);
    }
    m_size += written;
    return std::nullopt;
}

std::optional<std::string> OutputFile::Commit() {
    if (!CloseHandle(AsHandle(m_handle.Take()))) {
        return SystemErrorText(GetLastError());
    }
    if (m_writtenPath == m_path) {
        return std::nullopt;
    }
    // A rename: a link at m_path is replaced itself, never the file it points to.
    if (!MoveFileExW(WideFromUtf8(m_writtenPath).c_str(), WideFromUtf8(m_path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return SystemErrorText(GetLastError());
    }
    m_writtenPath = m_path;
    return std::nullopt;
}

void OutputFile::Abandon() {
    m_handle.Reset();
    if (m_writtenPath != m_path) {
        DeleteFileW(WideFromUtf8(m_writtenPath).c_str());
    }
}
