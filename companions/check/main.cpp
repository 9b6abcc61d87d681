// dashmere-check: listens on the window's port and says what arrives, from whom,
// and whether the window would show it; or why nothing can arrive.
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "companions/check/check_advice.h"
#include "companions/check/check_loop.h"
#include "companions/check/check_options.h"
#include "companions/check/check_report.h"
#include "companions/check/firewall_state.h"
#include "companions/check/local_addresses.h"
#include "companions/check/progress_text.h"
#include "companions/check/recording.h"
#include "companions/check/recording_summary.h"
#include "companions/check/socket_queue.h"
#include "companions/check/udp_listener.h"
#include "companions/common/live_line.h"
#include "companions/common/port_holder.h"
#include "companions/common/program_failure.h"
#include "companions/common/program_start.h"
#include "companions/common/stop_signal.h"
#include "companions/common/terminal_text.h"

namespace {

constexpr std::string_view kProgramName = "dashmere-check";

#ifdef _WIN32
constexpr HostSystem kHostSystem = HostSystem::Windows;
#else
constexpr HostSystem kHostSystem = HostSystem::Linux;
#endif

// Plain progress lines, where nobody watches a line change in place (a file, a
// pipe), come this seldom: a long run's log is not to be filled with them.
constexpr auto kPlainProgressEvery = std::chrono::seconds(10);
constexpr auto kLiveProgressEvery = std::chrono::milliseconds(250);
constexpr auto kReaderCheckEvery = std::chrono::milliseconds(200);

std::atomic<bool> g_stopRequested{false};

// A file name the user gave, or the system's words about it, reach the terminal
// with their control characters written out.
int FailEscaped(const std::string& message, int status) {
    return Fail(EscapeControls(message), status);
}

// The listener on the port, or the exit status after saying why there is none.
std::variant<UdpListener, int> ListenOrSayWhy() {
    auto opened = UdpListener::Open(kGaugePort);
    if (const auto* error = std::get_if<UdpListener::OpenError>(&opened)) {
        if (error->failure == UdpListener::Failure::PortInUse) {
            std::fputs(FormatPortHeld(FindUdpPortHolder(kGaugePort), kHostSystem).c_str(), stdout);
            return kExitPortHeld;
        }
        return FailEscaped(
            "cannot listen on UDP port " + std::to_string(kGaugePort) + ": " + error->message,
            kExitPortHeld);
    }
    return std::move(std::get<UdpListener>(opened));
}

// How a run went: what arrived, and whether its output is still read.
struct Listened {
    CheckOutcome outcome;
    bool outputClosed = false;
};

// Listens as the options say, with a progress line, until the time is up or a
// stop is asked for; `recording` keeps every datagram.
Listened Listen(const CheckOptions& options, UdpListener& listener,
                std::optional<Recording>& recording) {
    std::optional<std::chrono::duration<double>> listenFor;
    if (options.seconds > 0) {
        listenFor = std::chrono::duration<double>(options.seconds);
    }
    LiveLine progressLine(stdout, IsTerminal(stdout));
    bool outputClosed = false;
    // Whoever reads the output has gone (`| head -1`): end as after Ctrl+C, quietly.
    const auto shown = [&](bool written) {
        if (!written && OutputClosed(stdout)) {
            outputClosed = true;
            g_stopRequested.store(true);
        }
    };
    std::printf("%s\n", FormatListeningLine(listenFor).c_str());
    shown(std::fflush(stdout) == 0 && std::ferror(stdout) == 0);

    CheckLoopSettings settings;
    if (listenFor) {
        settings.listenFor = std::chrono::ceil<std::chrono::steady_clock::duration>(*listenFor);
    }
    settings.progressEvery = progressLine.Live()
                                 ? std::chrono::steady_clock::duration(kLiveProgressEvery)
                                 : kPlainProgressEvery;
    const CheckProgressSink showProgress = [&](const CheckProgress& progress) {
        shown(progressLine.Show(FormatProgressLine(progress, listenFor)));
    };
    // On a pipe progress lines are seldom: a reader that went away meanwhile is looked
    // for between receives, at most every kReaderCheckEvery.
    const bool watchReader = !progressLine.Live();
    auto nextReaderCheck = std::chrono::steady_clock::now();
    const DatagramSource receive = [&](std::span<std::byte> buffer,
                                       std::chrono::milliseconds timeout) {
        if (watchReader && std::chrono::steady_clock::now() >= nextReaderCheck) {
            nextReaderCheck = std::chrono::steady_clock::now() + kReaderCheckEvery;
            if (OutputReaderGone(stdout)) {
                outputClosed = true;
                g_stopRequested.store(true);
            }
        }
        return listener.Receive(buffer, timeout);
    };
    DatagramKeeper keep;
    if (recording) {
        keep = [&recording](const ReceivedDatagram& datagram, std::span<const std::byte> payload) {
            return recording->Keep(datagram, payload);
        };
    }
    CheckOutcome outcome = RunCheck(settings, receive, keep, showProgress, g_stopRequested);
    if (!outputClosed) {
        progressLine.Clear();
    }
    return {std::move(outcome), outputClosed};
}

// Prints the report, puts the recording in its place and yields the exit status.
int Report(const CheckOutcome& outcome, std::optional<Recording>& recording, bool outputClosed) {
    std::optional<std::string> failure = outcome.keepError;
    std::string report;
    if (!outputClosed) {
        // The firewall matters to the checklist only; on Windows, asking costs two netsh runs.
        const bool nothing = outcome.tally.Total() == 0 && outcome.tally.IPv6().count == 0;
        // Measuring the queue takes a few thousand datagrams on loopback: only for its note.
        const CheckSetting setting{
            outcome.listened,
            outcome.interrupted,
            LocalIPv4Addresses(),
            kHostSystem,
            nothing ? ProbeFirewall() : FirewallState{},
            HasFastGaugeSender(outcome.tally) ? MeasureDefaultQueue() : std::nullopt};
        report = "\n" + FormatCheckReport(outcome.tally, setting);
    }
    if (recording) {
        auto [summary, error] = recording->Finish();
        report += "\n" + FormatRecordingSummary(summary);
        failure = failure ? failure : error;
    }
    // The one-line error first, then the report, as on a full disk.
    if (failure) {
        FailEscaped(*failure, kExitUsage);
    }
    if (!outputClosed) {
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    }
    return failure ? kExitUsage : CheckExitStatus(outcome.tally);
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = StartProgram(kProgramName, argc, argv, &ParseCheckOptions, &CheckUsage);
    if (const int* status = std::get_if<int>(&start)) {
        return *status;
    }
    const auto& options = std::get<CheckOptions>(start);

    auto listening = ListenOrSayWhy();
    if (const int* status = std::get_if<int>(&listening)) {
        return *status;
    }
    auto& listener = std::get<UdpListener>(listening);

    std::optional<Recording> recording;
    if (options.recordPath) {
        auto started = Recording::Start(*options.recordPath, options.force, options.recordLimit);
        if (const auto* error = std::get_if<std::string>(&started)) {
            return FailEscaped(*error, kExitUsage);
        }
        recording.emplace(std::move(std::get<Recording>(started)));
    }
    StopOnInterrupt(g_stopRequested);

    const auto [outcome, outputClosed] = Listen(options, listener, recording);
    return Report(outcome, recording, outputClosed);
}
