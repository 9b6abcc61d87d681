#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "companions/common/owned_handle.h"

// A file a companion writes, which grows by whole pieces: a piece that cannot be
// written completely is taken out again, so the file always ends where a piece ended.
//
// Nothing is ever opened through a link. A new file is created exclusively at
// `path` (Existing::Refuse), or, to replace what is there (Existing::Replace),
// beside it under a name of its own, and renamed over `path` only by Commit: until
// then the file at `path` stays as it was, and a link there is replaced, never
// followed. A replacement keeps the permissions of the file it replaces, and its
// owner where the process may give it. A device, a pipe or a folder at `path`, or
// a link to one, is never a file to write: it is refused either way. A file
// neither committed nor abandoned is abandoned when it goes.
class OutputFile {
public:
    enum class Existing { Refuse, Replace };

    struct CreateError {
        bool exists;          // the file is there and Existing::Refuse was asked
        std::string message;  // the system's reason, one line
        // What is at `path` when it is no file: "a device", "a pipe", "a folder",
        // "a socket"; empty for a file or nothing.
        std::string notAFile{};
    };

    static std::variant<OutputFile, CreateError> Create(const std::string& path, Existing existing);

    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&& other) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (m_handle.Get() != Handle::kNone) {
            Abandon();
        }
    }

    // Appends all of `piece`, or yields the system's reason and leaves the file as
    // it was before the call.
    std::optional<std::string> Append(std::span<const std::byte> piece);

    std::uint64_t Size() const { return m_size; }

    // Closes the file and puts it at `path`; none, or the reason it stays where it
    // was written (WrittenPath): the system could not close or rename it.
    std::optional<std::string> Commit();

    // Closes the file and removes what Create made: a new file at `path`, or the
    // one written beside it, so that `path` is as it was before.
    void Abandon();

    // Where the data is: `path`, or until Commit the file beside it.
    const std::string& WrittenPath() const { return m_writtenPath; }

private:
    OutputFile(std::intptr_t handle, std::string path, std::string writtenPath, bool replacesFile);
    // Closes a handle of this system through the file layer (file_layer.h).
    static void CloseHandleOf(std::intptr_t handle);

    using Handle = OwnedHandle<&OutputFile::CloseHandleOf>;
    Handle m_handle;  // a descriptor, or a HANDLE on Windows; closed once settled
    std::string m_path;
    std::string m_writtenPath;  // m_path, or the new file beside it
    std::uint64_t m_size = 0;
    bool m_replacesFile;  // a file is there whose permissions or security are kept
};
