/*
 * Finds why a shared object will not load. It first runs this process's own dynamic loader in
 * tracing mode and reads the lines marked not found; only if there are none does it open the
 * object with dlopen and read the error. The traced listing runs in a child with both output
 * streams on one pipe, cut off by size and time, and a child that has not finished is killed and
 * then reaped. Library names from either source are kept only when they are plain file names, and
 * any other error text has its control characters replaced.
 */
#include "platform/qt/shared_object_check.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

extern char** environ;

namespace {

// A listing is a line per library; anything longer than this is not one.
constexpr std::size_t kListingLimit = 64 * 1024;
// The child gets this long in all to write its listing before it is killed.
constexpr auto kListingTimeLimit = std::chrono::seconds(5);
constexpr std::string_view kNotFound = " => not found";
// How the loader's error begins when a needed library is nowhere.
constexpr std::string_view kCannotOpen = ": cannot open shared object file";

// The interpreter named in this program's own headers: the loader it runs under,
// which resolves libraries as it did for this process.
std::optional<std::string> OwnDynamicLoader() {
    std::optional<std::string> loader;
    dl_iterate_phdr(
        [](dl_phdr_info* object, std::size_t, void* out) {
            // Without a PT_INTERP header the result stays empty, and CheckSharedObject then relies
            // on dlopen alone.
            for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = object->dlpi_phdr[i];
                if (header.p_type == PT_INTERP) {
                    *static_cast<std::optional<std::string>*>(out) =
                        reinterpret_cast<const char*>(object->dlpi_addr + header.p_vaddr);
                }
            }
            return 1;  // the program itself comes first
        },
        &loader);
    return loader;
}

// Closes the descriptor it holds when it goes out of scope; setting fd to -1 hands the descriptor
// off.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// What `LD_TRACE_LOADED_OBJECTS=1 LOADER PATH` writes to its standard output and error together.
std::string LoaderListing(const std::string& loader, const std::string& path) {
    std::array<int, 2> ends{};
    // Close-on-exec keeps the read end out of the child; the dup2 actions give the child its own
    // copies of the write end as stdout and stderr.
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        return {};
    }
    const Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writing.fd, STDERR_FILENO);
    // In tracing mode the loader lists every library, also after one it cannot find
    // (its --list option stops at the first).
    std::string loaderArgument = loader;
    std::string pathArgument = path;
    std::array<char*, 3> arguments{loaderArgument.data(), pathArgument.data(), nullptr};
    std::string tracing = "LD_TRACE_LOADED_OBJECTS=1";
    // The child inherits this process's environment, with the tracing variable added in front.
    std::vector<char*> environment{tracing.data()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, loader.c_str(), &actions, nullptr, arguments.data(),
                                    environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never see end of file after the child
    // exits.
    close(writing.fd);
    writing.fd = -1;
    // When the spawn fails there is no child to wait for, so an empty listing is returned.
    if (spawned != 0) {
        return {};
    }

    std::string listing;
    const auto deadline = std::chrono::steady_clock::now() + kListingTimeLimit;
    bool finished = false;
    // Reads until end of file, the size limit, the deadline or an error; only end of file counts
    // as finished.
    while (listing.size() < kListingLimit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{reading.fd, POLLIN, 0};
        // Each poll waits only for what is left of the overall deadline.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        std::array<char, 4096> chunk{};
        const ssize_t got = read(reading.fd, chunk.data(), chunk.size());
        if (got <= 0) {
            finished = got == 0;
            break;
        }
        listing.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // A child cut off by size, time or error is killed, so the wait below cannot block.
    if (!finished) {
        kill(child, SIGKILL);
    }
    int status = 0;
    // Reaps the child and retries when a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return listing;
}

bool IsPlainFileNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '+';
}

bool IsPlainFileName(std::string_view name) {
    // Names holding a slash, a space or any other byte outside the set are refused.
    return !name.empty() && name.size() < 256 &&
           std::all_of(name.begin(), name.end(), IsPlainFileNameCharacter);
}

// The loader's message may quote file names, which can hold any byte.
std::string Printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        // Control characters become '?', so a quoted name cannot break the message across lines.
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    return shown;
}

}  // namespace

std::vector<std::string> NotFoundInListing(std::string_view listing) {
    std::vector<std::string> missing;
    // The last line is taken even without a trailing newline.
    while (!listing.empty()) {
        const auto end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 1);
        if (!line.ends_with(kNotFound)) {
            continue;
        }
        line.remove_suffix(kNotFound.size());
        // Leading blanks are removed, so "\tlibfoo.so.1 => not found" gives "libfoo.so.1". A line
        // of blanks alone leaves an empty name, which IsPlainFileName rejects.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        const std::string name(line);
        // Each name is kept once, in the order it was first seen.
        if (IsPlainFileName(name) &&
            std::find(missing.begin(), missing.end(), name) == missing.end()) {
            missing.push_back(name);
        }
    }
    return missing;
}

SharedObjectProblem CheckSharedObject(const std::string& path) {
    SharedObjectProblem problem;
    if (const std::optional<std::string> loader = OwnDynamicLoader()) {
        problem.missingLibraries = NotFoundInListing(LoaderListing(*loader, path));
    }
    // dlopen runs whenever the listing named nothing, including when there was no loader or the
    // listing failed. RTLD_NOW resolves every symbol at once, so an undefined symbol is reported
    // here too.
    if (problem.missingLibraries.empty()) {
        if (void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            // An object that opens is closed again at once, though it was loaded into the process
            // for that moment.
            dlclose(loaded);
        } else if (const char* error = dlerror()) {
            const std::string_view text = error;
            const auto at = text.find(kCannotOpen);
            // An error such as "libfoo.so.1: cannot open shared object file: ..." yields the
            // library name. A prefix that is a path, or that holds other characters, leaves the
            // whole text as loaderError.
            if (at != std::string_view::npos && IsPlainFileName(text.substr(0, at))) {
                problem.missingLibraries.emplace_back(text.substr(0, at));
            } else {
                problem.loaderError = Printable(text);
            }
        }
    }
    return problem;
}
