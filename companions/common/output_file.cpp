#include "companions/common/output_file.h"

#include <utility>

#include "companions/common/file_layer.h"

namespace {

OutputFile::CreateError NotAFileError(std::string what) {
    return {false, "it is " + what + ", not a file: a file name is needed", std::move(what)};
}

OutputFile::CreateError ErrorOf(file_layer::Failure failure) {
    if (!failure.notAFile.empty()) {
        return NotAFileError(std::move(failure.notAFile));
    }
    return {failure.exists, std::move(failure.message)};
}

}  // namespace

std::variant<OutputFile, OutputFile::CreateError> OutputFile::Create(const std::string& path,
                                                                     Existing existing) {
    // Only a file (or a link, which is replaced itself) is written or replaced: a
    // rename would put a regular file where a device such as /dev/null or a pipe was.
    if (std::string what = file_layer::NotAFile(path); !what.empty()) {
        return NotAFileError(std::move(what));
    }
    auto made =
        existing == Existing::Refuse ? file_layer::CreateNew(path) : file_layer::CreateBeside(path);
    if (auto* failure = std::get_if<file_layer::Failure>(&made)) {
        if (failure->exists && failure->notAFile.empty()) {
            // Taken since the look above: by what, if it is no file.
            failure->notAFile = file_layer::NotAFile(path);
        }
        return ErrorOf(std::move(*failure));
    }
    auto& file = std::get<file_layer::Made>(made);
    return OutputFile(file.handle, path, std::move(file.path), file.replacesFile);
}

OutputFile::OutputFile(std::intptr_t handle, std::string path, std::string writtenPath,
                       bool replacesFile)
    : m_handle(handle),
      m_path(std::move(path)),
      m_writtenPath(std::move(writtenPath)),
      m_replacesFile(replacesFile) {}

void OutputFile::CloseHandleOf(std::intptr_t handle) {
    file_layer::Close(handle);
}

std::optional<std::string> OutputFile::Append(std::span<const std::byte> piece) {
    const file_layer::Written written = file_layer::Write(m_handle.Get(), piece);
    if (written.error) {
        // A disk that filled up part-way through leaves part of the piece behind.
        if (written.bytes > 0) {
            file_layer::CutTo(m_handle.Get(), m_size);
        }
        return written.error;
    }
    m_size += written.bytes;
    return std::nullopt;
}

std::optional<std::string> OutputFile::Commit() {
    // A write the system still held back can fail only here.
    if (auto error = file_layer::CloseReporting(m_handle.Take())) {
        return error;
    }
    if (m_writtenPath == m_path) {
        return std::nullopt;
    }
    if (auto error = file_layer::Rename(m_writtenPath, m_path, m_replacesFile)) {
        return error;
    }
    m_writtenPath = m_path;
    return std::nullopt;
}

void OutputFile::Abandon() {
    if (m_handle.Get() != Handle::kNone) {
        file_layer::RemoveMade(m_handle.Get(), m_writtenPath);
    }
    m_handle.Reset();
}
