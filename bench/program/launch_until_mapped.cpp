// dashmere-bench-launch [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]
// Starts PROGRAM and prints one line as soon as the X server maps a top-level
// window that PROGRAM owns (by _NET_WM_PID):
//   mapped_ms=54.321 window=0x400007 pid=1234 cpu_ms=40.123 minor_faults=4567
// (cpu_ms: PROGRAM's threads' run time so far; minor_faults: its page faults so far)
// and then, once the screen has had no drawing for 0.4 s, when the first complete
// picture arrived: the last drawing before that quiet, seen as damage on the root
// window, which takes in everything drawn into any window on the screen:
//   picture_ms=61.234 settled_cpu_ms=45.678
// (settled_cpu_ms: PROGRAM's run time when the quiet was seen; picture_ms=none when
// drawing never stopped for 0.4 s within 5 s of the map)
// then waits for PROGRAM and exits with its status. Exit status 3: no window in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExitUsage = 2;
constexpr int kExitNoWindow = 3;

std::optional<long> WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            long value = 0;
            std::memcpy(&value, data, sizeof value);  // Xlib keeps 32-bit items in longs
            pid = value;
        }
        XFree(data);
    }
    return pid;
}

// Run time of all of the process's threads, from their nanosecond counters.
double CpuMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double nanoseconds = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            double onCpu = 0;
            if (schedstat >> onCpu) {
                nanoseconds += onCpu;
            }
        }
        closedir(dir);
    }
    return nanoseconds / 1e6;
}

// Minor page faults of the whole process: the 10th field of /proc/PID/stat.
long MinorFaults(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t afterName = line.rfind(')');  // the name may hold spaces
    if (afterName == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(afterName + 2));
    std::string field;
    for (int i = 3; i < 10 && fields >> field; ++i) {
    }
    long faults = -1;
    fields >> faults;
    return faults;
}

constexpr auto kQuietAfterPicture = std::chrono::milliseconds(400);
constexpr auto kPictureGiveUp = std::chrono::seconds(5);

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Waits until nothing has been drawn for kQuietAfterPicture and yields when the
// last drawing came; none when the drawing goes on past `giveUp`.
std::optional<Clock::time_point> LastDrawingBeforeQuiet(Display* display, int damageEventBase,
                                                        Clock::time_point lastDrawing,
                                                        Clock::time_point giveUp) {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEventBase + XDamageNotify) {
                lastDrawing = Clock::now();
            }
        }
        const Clock::time_point now = Clock::now();
        if (now - lastDrawing >= kQuietAfterPicture) {
            return lastDrawing;
        }
        if (now >= giveUp) {
            return std::nullopt;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastDrawing + kQuietAfterPicture - now);
        pollfd connection{XConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(wait.count()) + 1);
    }
}

int ExitStatusOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return kExitUsage;
        }
    }
    return ExitStatusOf(status);
}

}  // namespace

int main(int argc, char** argv) {
    double timeoutSeconds = 30;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string_view argument = argv[first];
        if (argument == "--timeout" && first + 1 < argc) {
            timeoutSeconds = std::strtod(argv[++first], nullptr);
        } else if (argument == "--") {
            ++first;
            break;
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fputs("usage: dashmere-bench-launch [--timeout SECONDS] -- PROGRAM [ARGS...]\n",
                   stderr);
        return kExitUsage;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("dashmere-bench-launch: cannot open the display\n", stderr);
        return kExitUsage;
    }
    int damageEventBase = 0;
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(display, &damageEventBase, &damageErrorBase)) {
        std::fputs("dashmere-bench-launch: the X server has no DAMAGE extension\n", stderr);
        return kExitUsage;
    }
    // Children of the root window are the top-level windows (there is no window
    // manager to reparent them); their MapNotify reaches the root's listeners.
    const Window root = XDefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Damage rootDamage = XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);

    pid_t child = 0;
    const Clock::time_point started = Clock::now();
    if (posix_spawnp(&child, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::fprintf(stderr, "dashmere-bench-launch: cannot start %s\n", argv[first]);
        return kExitUsage;
    }
    const Clock::time_point deadline = started + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(timeoutSeconds));

    bool mapped = false;
    Clock::time_point lastDrawing = started;
    while (!mapped && Clock::now() < deadline) {
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEventBase + XDamageNotify) {
                lastDrawing = Clock::now();
                continue;
            }
            if (event.type != MapNotify || event.xmap.override_redirect) {
                continue;
            }
            const Clock::time_point seen = Clock::now();
            if (WindowPid(display, event.xmap.window) != child) {
                continue;
            }
            lastDrawing = seen;
            const double ms = MillisecondsBetween(started, seen);
            std::printf("mapped_ms=%.3f window=0x%lx pid=%ld cpu_ms=%.3f minor_faults=%ld\n", ms,
                        event.xmap.window, static_cast<long>(child), CpuMilliseconds(child),
                        MinorFaults(child));
            std::fflush(stdout);
            mapped = true;
        }
        if (mapped) {
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fputs("dashmere-bench-launch: the program ended before it showed a window\n",
                       stderr);
            XCloseDisplay(display);
            return kExitNoWindow;
        }
        pollfd connection{XConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }
    if (mapped) {
        const auto picture = LastDrawingBeforeQuiet(display, damageEventBase, lastDrawing,
                                                    Clock::now() + kPictureGiveUp);
        if (picture) {
            std::printf("picture_ms=%.3f settled_cpu_ms=%.3f\n",
                        MillisecondsBetween(started, *picture), CpuMilliseconds(child));
        } else {
            std::printf("picture_ms=none settled_cpu_ms=%.3f\n", CpuMilliseconds(child));
        }
        std::fflush(stdout);
    }
    XDamageDestroy(display, rootDamage);
    XCloseDisplay(display);
    if (!mapped) {
        std::fputs("dashmere-bench-launch: no window was mapped in time\n", stderr);
        kill(child, SIGKILL);
        WaitFor(child);
        return kExitNoWindow;
    }
    return WaitFor(child);
}
