#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "companions/common/owned_handle.h"

// A file that grows by whole pieces: a piece that cannot be written completely is
// taken out again, so the file always ends where a piece ended.
//
// Nothing is ever opened through a link. A new file is created exclusively at
// `path` (Existing::Refuse), or, to replace what is there (Existing::Replace),
// beside it under a name of its own, and renamed over `path` only by Commit: until
// then the file at `path` stays as it was, and a link there is replaced, never
// followed.
class RecordFile {
public:
    enum class Existing { Refuse, Replace };

    struct CreateError {
        bool exists;          // the file is there and Existing::Refuse was asked
        std::string message;  // the system's reason, one line
    };

    static std::variant<RecordFile, CreateError> Create(const std::string& path, Existing existing);

    RecordFile(RecordFile&& other) noexcept = default;
    RecordFile& operator=(RecordFile&& other) noexcept = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() = default;

    // Appends all of `piece`, or yields the system's reason and leaves the file as
    // it was before the call.
    std::optional<std::string> Append(std::span<const std::byte> piece);

    std::uint64_t Size() const { return m_size; }

    // Closes the file and puts it at `path`; none, or the reason it stays where it
    // was written (WrittenPath).
    std::optional<std::string> Commit();

    // Closes the file; one written beside `path` is removed, so `path` stays as it was.
    void Abandon();

    // Where the data is: `path`, or until Commit the file beside it.
    const std::string& WrittenPath() const { return m_writtenPath; }

private:
    RecordFile(std::intptr_t handle, std::string path, std::string writtenPath);
    // Closes a handle of this system; defined beside the rest of the class.
    static void CloseHandleOf(std::intptr_t handle);

    OwnedHandle<&RecordFile::CloseHandleOf> m_handle;  // a descriptor, or a HANDLE on Windows
    std::string m_path;
    std::string m_writtenPath;  // m_path, or the new file beside it
    std::uint64_t m_size = 0;
};
