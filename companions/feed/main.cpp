// dashmere-feed: sends synthetic dashboard datagrams, to try the window out, to
// give the tests a real sender and the benchmarks a load; or replays a capture; or
// relays a faster sender's datagrams to the window at a pace it keeps up with.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companions/common/live_line.h"
#include "companions/common/program_failure.h"
#include "companions/common/program_start.h"
#include "companions/common/stop_signal.h"
#include "companions/common/terminal_text.h"
#include "companions/feed/feed_loop.h"
#include "companions/feed/feed_options.h"
#include "companions/feed/feed_socket.h"
#include "companions/feed/profile_source.h"
#include "companions/feed/progress_line.h"
#include "companions/feed/relay_program.h"
#include "companions/feed/replay_source.h"

namespace {

constexpr std::string_view kProgramName = "dashmere-feed";
constexpr int kExitSendFailed = 1;
constexpr int kExitCaptureUnreadable = 2;

std::atomic<bool> g_stopRequested{false};

// File and host names come from the command line: nothing in them may steer the
// terminal.
void TellSafely(const std::string& message) {
    Tell(EscapeControls(message));
}

int FailSafely(const std::string& message, int status) {
    return Fail(EscapeControls(message), status);
}

// The datagrams to send: a capture's, with `replay` pointing at it, or a profile's;
// or the exit status when the capture is refused.
std::variant<std::unique_ptr<FeedSource>, int> OpenSource(const FeedOptions& options,
                                                          LiveLine& progressLine,
                                                          ReplaySource*& replay) {
    if (!options.replay) {
        return std::make_unique<ProfileSource>(options.profile, options.rate, options.size);
    }
    // Said while the progress line is shown: it is cleared first, and drawn again at
    // its next update.
    const auto notice = [&options, &progressLine](const std::string& line) {
        progressLine.Clear();
        TellSafely(*options.replay + ": " + line);
    };
    auto opened = OpenReplay(*options.replay, options.capturePort, {options.speed, options.maxGap},
                             notice, g_stopRequested);
    if (const auto* refusal = std::get_if<ReplayRefusal>(&opened)) {
        if (refusal->message.empty()) {
            return refusal->exitStatus;
        }
        return FailSafely(refusal->message, refusal->exitStatus);
    }
    auto& source = std::get<std::unique_ptr<ReplaySource>>(opened);
    replay = source.get();
    return std::unique_ptr<FeedSource>(std::move(source));
}

// Sends what `source` gives to the options' destination, with the progress line on a
// terminal; the program's exit status.
int Feed(const FeedOptions& options, FeedSource& source, const ReplaySource* replay,
         LiveLine& progressLine) {
    auto opened = FeedSocket::Open(options.host, options.port);
    if (const auto* error = std::get_if<std::string>(&opened)) {
        return FailSafely(*error, kExitUsage);
    }
    const auto& socket = std::get<FeedSocket>(opened);

    const DatagramSink send = [&socket](std::span<const std::byte> datagram) {
        return socket.Send(datagram);
    };
    ProgressSink showProgress;
    if (progressLine.Live()) {
        showProgress = [&progressLine](const FeedProgress& progress) {
            progressLine.Show(FormatProgressLine(progress));
        };
    }
    const FeedOutcome outcome =
        RunFeed(source, {options.count, options.duration}, send, showProgress, g_stopRequested);
    if (progressLine.Live()) {
        progressLine.Leave(FormatFinalLine(outcome.progress));
    }
    if (outcome.error) {
        return FailSafely(*outcome.error, kExitSendFailed);
    }
    if (replay != nullptr) {
        const ReplayEnding ending = DescribeReplayEnd(*options.replay, *replay);
        for (const std::string& line : ending.lines) {
            TellSafely(line);
        }
        if (ending.failed) {
            return kExitCaptureUnreadable;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = StartProgram(kProgramName, argc, argv, &ParseFeedOptions, &FeedUsage);
    if (const int* status = std::get_if<int>(&start)) {
        return *status;
    }
    const auto& options = std::get<FeedOptions>(start);

    // Before a capture is read: reading one can take a while, and may be cut short.
    // A second signal ends the program at once: a replay reading a pipe that has
    // nothing to give waits in a read the first one does not cut short.
    StopOnInterrupt(g_stopRequested, RepeatedStop::EndsProcess);
    if (options.relay) {
        return RunRelayProgram(options, g_stopRequested);
    }
    LiveLine progressLine(stdout, IsTerminal(stdout));
    ReplaySource* replay = nullptr;
    auto source = OpenSource(options, progressLine, replay);
    if (const int* status = std::get_if<int>(&source)) {
        return *status;
    }
    return Feed(options, *std::get<std::unique_ptr<FeedSource>>(source), replay, progressLine);
}
