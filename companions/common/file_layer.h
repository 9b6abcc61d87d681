#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

// The system's file calls that OutputFile is written over, one implementation per
// system (file_layer_linux.cpp, file_layer_win32.cpp). A handle is a descriptor, or
// a HANDLE on Windows; texts are the system's reasons, one line.
namespace file_layer {

struct Failure {
    bool exists;  // the name is taken
    std::string message;
    std::string notAFile{};  // what is there instead of a file, as NotAFile says
};

struct Made {
    std::intptr_t handle;
    std::string path;           // where the data goes
    bool replacesFile = false;  // a file (not a link) was at the name to replace
};

// What is at `path` when it is no file to write ("a device", "a pipe", "a folder",
// "a socket", or on Linux "a link to" one of them); empty for a file or nothing.
std::string NotAFile(const std::string& path);

// A new file at `path`, made in one step with the check that the name is free, so
// that nothing (a link included) can be put there in between.
std::variant<Made, Failure> CreateNew(const std::string& path);

// A new file beside `path`, under a name of its own, that is to replace `path`
// later (on one file system): it takes what the system keeps of the file there, if
// one is.
std::variant<Made, Failure> CreateBeside(const std::string& path);

struct Written {
    std::size_t bytes = 0;
    std::optional<std::string> error;  // why it stopped before the end
};
// Writes `bytes` to the end of the file, all of them or up to a failure; a disk
// that takes nothing more is a full disk.
Written Write(std::intptr_t handle, std::span<const std::byte> bytes);

// Cuts the file back to its first `size` bytes and writes on from there.
void CutTo(std::intptr_t handle, std::uint64_t size);

void Close(std::intptr_t handle);
// Closes the handle and says whether a write the system still held back failed.
std::optional<std::string> CloseReporting(std::intptr_t handle);

// Puts the closed file `written`, made by CreateBeside, at `path`: a link there is
// replaced itself, never the file it points to.
std::optional<std::string> Rename(const std::string& written, const std::string& path,
                                  bool replacesFile);

// Removes the file open as `handle`, which was made at `path`, only if that name
// still leads to it.
void RemoveMade(std::intptr_t handle, const std::string& path);

}  // namespace file_layer
