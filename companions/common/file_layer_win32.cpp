#include "companions/common/file_layer.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <windows.h>

#include "companions/common/wide_text_win32.h"

namespace file_layer {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// CREATE_NEW makes "is it there?" and "create it" one step of the system, and
// fails on a link as on any other name that is taken. DELETE: an abandoned file is
// removed through its handle, so that nothing else by its name can be.
HANDLE CreateNewHandle(const std::string& path) {
    return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool NameIsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// A file (not a link) is at `path`: replacing it keeps its security and attributes.
bool FileIsThere(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

// Whatever a link at `path` leads to is what is there: a device such as NUL, a
// pipe, a folder.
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

std::variant<Made, Failure> CreateNew(const std::string& path) {
    const HANDLE file = CreateNewHandle(path);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return Failure{NameIsTaken(error), SystemErrorText(error)};
    }
    return Made{reinterpret_cast<std::intptr_t>(file), path};
}

std::variant<Made, Failure> CreateBeside(const std::string& path) {
    const bool replacesFile = FileIsThere(path);
    // A name of this process's own.
    static std::atomic<unsigned> attempt{0};
    for (int tries = 0; tries < 100; ++tries) {
        std::string written = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(attempt++) + ".part";
        const HANDLE file = CreateNewHandle(written);
        if (file != INVALID_HANDLE_VALUE) {
            return Made{reinterpret_cast<std::intptr_t>(file), std::move(written), replacesFile};
        }
        const DWORD error = GetLastError();
        if (!NameIsTaken(error)) {
            return Failure{false, SystemErrorText(error)};
        }
    }
    return Failure{false, SystemErrorText(ERROR_FILE_EXISTS)};
}

Written Write(std::intptr_t handle, std::span<const std::byte> bytes) {
    Written written;
    while (written.bytes < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written.bytes, 1u << 30));
        if (WriteFile(AsHandle(handle), bytes.data() + written.bytes, chunk, &got, nullptr) &&
            got > 0) {
            written.bytes += got;
            continue;
        }
        const DWORD error = GetLastError();
        written.error = SystemErrorText(error == ERROR_SUCCESS ? ERROR_DISK_FULL : error);
        break;
    }
    return written;
}

void CutTo(std::intptr_t handle, std::uint64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(AsHandle(handle), end, nullptr, FILE_BEGIN)) {
        SetEndOfFile(AsHandle(handle));
    }
}

void Close(std::intptr_t handle) {
    CloseHandle(AsHandle(handle));
}

std::optional<std::string> CloseReporting(std::intptr_t handle) {
    if (!CloseHandle(AsHandle(handle))) {
        return SystemErrorText(GetLastError());
    }
    return std::nullopt;
}

// A file there gives the new one its security, attributes and streams; a link (or
// nothing) there is renamed over.
std::optional<std::string> Rename(const std::string& written, const std::string& path,
                                  bool replacesFile) {
    const std::wstring from = WideFromUtf8(written);
    const std::wstring to = WideFromUtf8(path);
    const bool replaced =
        replacesFile && ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced && !MoveFileExW(from.c_str(), to.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return SystemErrorText(GetLastError());
    }
    return std::nullopt;
}

// Through the handle: the file goes once closed, whatever has its name then.
void RemoveMade(std::intptr_t handle, const std::string& /*path*/) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(AsHandle(handle), FileDispositionInfo, &disposition,
                               sizeof disposition);
}

}  // namespace file_layer
