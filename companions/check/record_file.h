#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "companions/check/owned_handle.h"

// A file that grows by whole pieces: a piece that cannot be written completely is
// taken out again, so the file always ends where a piece ended.
class RecordFile {
public:
    enum class Existing { Refuse, Replace };

    struct CreateError {
        bool exists;          // the file is there and Existing::Refuse was asked
        std::string message;  // the system's reason, one line
    };

    // Creates `path`. With Existing::Refuse, a file already there is left alone and
    // creation fails; the test and the creation are one step of the system.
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

private:
    explicit RecordFile(std::intptr_t handle);
    // Closes a handle of this system; defined beside the rest of the class.
    static void CloseHandleOf(std::intptr_t handle);

    OwnedHandle<&RecordFile::CloseHandleOf> m_handle;  // a descriptor, or a HANDLE on Windows
    std::uint64_t m_size = 0;
};
