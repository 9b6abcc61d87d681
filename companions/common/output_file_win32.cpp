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
// fails on a link as on any other name that is taken. DELETE: an abandoned file is
// removed through its handle, so that nothing else by its name can be.
HANDLE CreateNew(const std::string& path) {
    return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What is at `path` when it is no file to write (a device such as NUL, a pipe, a
// folder, whatever a link there leads to); empty for a file or nothing.
std::string NotAFile(const std::string& path) {
    const HANDLE there = CreateFileW(WideFromUtf8(path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string what;
    BY_HANDLE_FILE_INFORMATION information{};
    switch (GetFileType(there)) {
        case FILE_TYPE_CHAR:
            what = "a device";
            break;
        case FILE_TYPE_PIPE:
            what = "a pipe";
            break;
        case FILE_TYPE_DISK:
            if (GetFileInformationByHandle(there, &information) &&
                (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                what = "a folder";
            }
            break;
        default:
            break;
    }
    CloseHandle(there);
    return what;
}

OutputFile::CreateError NotAFileError(std::string what) {
    return {false, "it is " + what + ", not a file: a file name is needed", std::move(what)};
}

// A file (not a link) is at `path`: replacing it keeps its security and attributes.
bool FileIsThere(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

std::variant<OutputFile, OutputFile::CreateError> OutputFile::Create(const std::string& path,
                                                                     Existing existing) {
    if (std::string what = NotAFile(path); !what.empty()) {
        return NotAFileError(std::move(what));
    }
    if (existing == Existing::Refuse) {
        const HANDLE file = CreateNew(path);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return CreateError{error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS,
                               SystemErrorText(error)};
        }
        return OutputFile(reinterpret_cast<std::intptr_t>(file), path, path);
    }
    const bool replacesFile = FileIsThere(path);
    // The new file goes beside the old one, under a name of this process's own.
    static std::atomic<unsigned> attempt{0};
    for (int tries = 0; tries < 100; ++tries) {
        const std::string written = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string(attempt++) + ".part";
        const HANDLE file = CreateNew(written);
        if (file != INVALID_HANDLE_VALUE) {
            OutputFile made(reinterpret_cast<std::intptr_t>(file), path, written);
            made.m_replacesFile = replacesFile;
            return made;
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
    // A file there gives the new one its security, attributes and streams; a link
    // (or nothing) there is renamed over, the link itself, never the file it points to.
    const std::wstring written = WideFromUtf8(m_writtenPath);
    const std::wstring path = WideFromUtf8(m_path);
    const bool replaced =
        m_replacesFile && ReplaceFileW(path.c_str(), written.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced && !MoveFileExW(written.c_str(), path.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return SystemErrorText(GetLastError());
    }
    m_writtenPath = m_path;
    return std::nullopt;
}

void OutputFile::Abandon() {
    if (m_handle.Get() != Handle::kNone) {
        RemoveWritten();
    }
    m_handle.Reset();
}

void OutputFile::RemoveWritten() {
    // Through the handle: the file goes once closed, whatever has its name then.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(AsHandle(m_handle.Get()), FileDispositionInfo, &disposition,
                               sizeof disposition);
}
