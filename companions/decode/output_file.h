#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "companions/common/owned_handle.h"

// The file the rows go to. Never written through a link: without `replace` it is
// created new, and a name already taken (by a file, a link or a folder) is refused;
// with `replace` the rows go to a new file beside it that takes the name at the end,
// so the old file stays whole until then and a link there is replaced, not followed.
class OutputFile {
public:
    struct CreateError {
        bool exists;          // the name is taken and `replace` was not asked
        std::string message;  // the system's reason, one line
    };

    static std::variant<OutputFile, CreateError> Create(const std::string& path, bool replace);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Without Finish(), a replacement is taken away and the old file stays.
    ~OutputFile();

    // Writes all of `bytes`, or yields the system's reason.
    std::optional<std::string> Write(std::string_view bytes);
    // Closes the file and, for a replacement, gives it its name.
    std::optional<std::string> Finish();

private:
    OutputFile(std::intptr_t handle, std::string path, std::string temporaryPath);
    // Closes a handle of this system; defined beside the rest of the class.
    static void CloseHandleOf(std::intptr_t handle);

    OwnedHandle<&OutputFile::CloseHandleOf> m_handle;  // a descriptor, or a HANDLE on Windows
    std::string m_path;
    std::string m_temporaryPath;  // empty when the file was created under its own name
};
