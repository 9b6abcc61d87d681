/*
 * Creates the rows' output file on Windows, either with CREATE_NEW under its name or, for a
 * replacement, under a hidden name in the same folder that Finish moves over the target with
 * MOVEFILE_REPLACE_EXISTING. Until Finish succeeds, the destructor deletes that temporary file, so
 * the old one is left whole.
 */
#include "companions/decode/output_file.h"

#include <windows.h>

#include <utility>

#include "companions/common/wide_text_win32.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string Reason(DWORD error) {
    return SystemErrorText(error);
}

// Share mode 0 lets nothing else open the file while this handle is held.
HANDLE CreateNew(const std::string& path) {
    // CREATE_NEW fails on any name already taken, a link included.
    return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::variant<OutputFile, OutputFile::CreateError> OutputFile::Create(const std::string& path,
                                                                     bool replace) {
    if (!replace) {
        const HANDLE handle = CreateNew(path);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return CreateError{error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS,
                               Reason(error)};
        }
        return OutputFile(reinterpret_cast<std::intptr_t>(handle), path, "");
    }
    // Either separator counts: "C:\out\rows.csv" gives the folder "C:\out\" and the name
    // "rows.csv", so a temporary name reads like "C:\out\.rows.csv.1234-5678", with the process id
    // and the tick count.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DWORD error = ERROR_FILE_EXISTS;
    // Up to 100 names are tried, the tick count stepped by the attempt number; only a taken name
    // moves on to the next try, and any other error stops the loop and is returned.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string temporaryPath = folder + "." + name + "." +
                                          std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(GetTickCount() + attempt);
        const HANDLE handle = CreateNew(temporaryPath);
        if (handle != INVALID_HANDLE_VALUE) {
            return OutputFile(reinterpret_cast<std::intptr_t>(handle), path, temporaryPath);
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return CreateError{false, Reason(error)};
}

OutputFile::OutputFile(std::intptr_t handle, std::string path, std::string temporaryPath)
    : m_handle(handle), m_path(std::move(path)), m_temporaryPath(std::move(temporaryPath)) {}

// Emptying the source's temporary path keeps its destructor from deleting the file this object now
// owns.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_handle(std::move(other.m_handle)),
      m_path(std::move(other.m_path)),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {})) {}

OutputFile::~OutputFile() {
    m_handle.Reset();
    if (!m_temporaryPath.empty()) {
        DeleteFileW(WideFromUtf8(m_temporaryPath).c_str());
    }
}

void OutputFile::CloseHandleOf(std::intptr_t handle) {
    CloseHandle(AsHandle(handle));
}

std::optional<std::string> OutputFile::Write(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // WriteFile takes a DWORD count, so the bytes go in pieces of at most 1 << 24 (16 MiB); a
        // short write carries on from where it stopped.
        const DWORD piece =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 24));
        DWORD done = 0;
        if (!WriteFile(AsHandle(m_handle.Get()), bytes.data() + written, piece, &done, nullptr)) {
            return Reason(GetLastError());
        }
        written += done;
    }
    return std::nullopt;
}

std::optional<std::string> OutputFile::Finish() {
    const HANDLE handle = AsHandle(m_handle.Take());
    if (!CloseHandle(handle)) {
        return Reason(GetLastError());
    }
    if (m_temporaryPath.empty()) {
        return std::nullopt;
    }
    // Replaces whatever has the name, a link included, and follows none.
    if (!MoveFileExW(WideFromUtf8(m_temporaryPath).c_str(), WideFromUtf8(m_path).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        return Reason(GetLastError());
    }
    // Cleared so the destructor does not delete the file under its new name.
    m_temporaryPath.clear();
    return std::nullopt;
}
