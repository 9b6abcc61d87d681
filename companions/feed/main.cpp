// dashmere-feed: sends synthetic dashboard datagrams, to try the window out, to
// give the tests a real sender and the benchmarks a load; or replays a capture.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

#include "companions/feed/feed_loop.h"
#include "companions/feed/feed_options.h"
#include "companions/feed/feed_socket.h"
#include "companions/feed/profile_source.h"
#include "companions/feed/progress_line.h"
#include "companions/feed/replay_source.h"

namespace {

constexpr std::string_view kProgramName = "dashmere-feed";
constexpr int kExitSendFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCaptureUnreadable = 2;

std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestStop(int) {
    g_stopRequested.store(true);
}

// Without SA_RESTART, so that a signal cuts the wait for the next datagram short.
void StopOnSignals() {
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// One line on standard error, prefixed with the program's name.
void Tell(std::string_view message) {
    std::fprintf(stderr, "%s: %.*s\n", kProgramName.data(), static_cast<int>(message.size()),
                 message.data());
}

int Fail(std::string_view message, int status) {
    Tell(message);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const FeedOptionsResult parsed = ParseFeedOptions(arguments);
    if (const auto* error = std::get_if<FeedOptionsError>(&parsed)) {
        return Fail(error->message + " (see --help)", kExitUsage);
    }
    const auto& options = std::get<FeedOptions>(parsed);
    if (options.showHelp) {
        std::fputs(FeedUsage(kProgramName).c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s %s\n", kProgramName.data(), DASHMERE_VERSION);
        return 0;
    }

    std::unique_ptr<FeedSource> source;
    ReplaySource* replay = nullptr;
    if (options.replay) {
        auto opened = OpenReplay(
            *options.replay, options.capturePort, {options.speed, options.maxGap},
            [&options](const std::string& line) { Tell(*options.replay + ": " + line); });
        if (const auto* refusal = std::get_if<ReplayRefusal>(&opened)) {
            return Fail(refusal->message, refusal->exitStatus);
        }
        auto& openedSource = std::get<std::unique_ptr<ReplaySource>>(opened);
        replay = openedSource.get();
        source = std::move(openedSource);
    } else {
        source = std::make_unique<ProfileSource>(options.profile, options.rate, options.size);
    }

    auto opened = FeedSocket::Open(options.host, options.port);
    if (const auto* error = std::get_if<std::string>(&opened)) {
        return Fail(*error, kExitUsage);
    }
    const auto& socket = std::get<FeedSocket>(opened);
    StopOnSignals();

    const bool onTerminal = isatty(STDOUT_FILENO) == 1;
    const DatagramSink send = [&socket](std::span<const std::byte> datagram) {
        return socket.Send(datagram);
    };
    ProgressSink showProgress;
    if (onTerminal) {
        showProgress = [](const FeedProgress& progress) {
            // Back to the line's start, then clear what a longer line left behind.
            std::printf("\r%s\033[K", FormatProgressLine(progress).c_str());
            std::fflush(stdout);
        };
    }

    const FeedOutcome outcome =
        RunFeed(*source, {options.count, options.duration}, send, showProgress, g_stopRequested);
    if (onTerminal) {
        std::printf("\r%s\033[K\n", FormatFinalLine(outcome.progress).c_str());
    }
    if (outcome.error) {
        return Fail(*outcome.error, kExitSendFailed);
    }
    if (replay != nullptr) {
        const ReplayEnding ending = DescribeReplayEnd(*options.replay, *replay);
        for (const std::string& line : ending.lines) {
            Tell(line);
        }
        if (ending.failed) {
            return kExitCaptureUnreadable;
        }
    }
    return 0;
}
