// dashmere-check: listens on the window's port and says what arrives, from whom,
// and whether the window would show it; or why nothing can arrive.
#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "companions/capture/pcap_writer.h"
#include "companions/check/check_loop.h"
#include "companions/check/check_options.h"
#include "companions/check/check_report.h"
#include "companions/check/local_addresses.h"
#include "companions/check/port_holder.h"
#include "companions/check/progress_text.h"
#include "companions/check/record_file.h"
#include "companions/check/udp_listener.h"
#include "companions/common/live_line.h"
#include "companions/common/program_arguments.h"
#include "companions/common/program_failure.h"
#include "companions/common/program_version.h"
#include "companions/common/stop_signal.h"

namespace {

constexpr std::string_view kProgramName = "dashmere-check";

#ifdef _WIN32
constexpr HostSystem kHostSystem = HostSystem::Windows;
#else
constexpr HostSystem kHostSystem = HostSystem::Linux;
#endif

// Plain progress lines, where nobody watches a line change in place, come this often.
constexpr auto kPlainProgressEvery = std::chrono::seconds(2);
constexpr auto kLiveProgressEvery = std::chrono::milliseconds(250);

std::atomic<bool> g_stopRequested{false};

// The --record file with its header written, or the one-line reason it is not.
std::variant<RecordFile, std::string> StartRecording(const CheckOptions& options) {
    const std::string& path = *options.recordPath;
    auto created = RecordFile::Create(
        path, options.force ? RecordFile::Existing::Replace : RecordFile::Existing::Refuse);
    if (const auto* error = std::get_if<RecordFile::CreateError>(&created)) {
        if (error->exists) {
            return "'" + path + "' exists; --force replaces it";
        }
        return "cannot create '" + path + "': " + error->message;
    }
    auto& file = std::get<RecordFile>(created);
    if (const auto error = file.Append(PcapFileHeader())) {
        return "cannot write '" + path + "': " + *error;
    }
    return std::move(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> given = ProgramArguments(argc, argv);
    const std::vector<std::string_view> arguments(given.begin(), given.end());
    SetProgramName(kProgramName);
    const CheckOptionsResult parsed = ParseCheckOptions(arguments);
    if (const auto* error = std::get_if<CheckOptionsError>(&parsed)) {
        return FailUsage(error->message);
    }
    const auto& options = std::get<CheckOptions>(parsed);
    if (options.showHelp) {
        std::fputs(CheckUsage(kProgramName).c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::fputs(VersionText(kProgramName).c_str(), stdout);
        return 0;
    }

    auto opened = UdpListener::Open(kGaugePort);
    if (const auto* error = std::get_if<UdpListener::OpenError>(&opened)) {
        if (error->failure == UdpListener::Failure::PortInUse) {
            std::fputs(FormatPortHeld(FindUdpPortHolder(kGaugePort), kHostSystem).c_str(), stdout);
            return kExitPortHeld;
        }
        return Fail(
            "cannot listen on UDP port " + std::to_string(kGaugePort) + ": " + error->message,
            kExitPortHeld);
    }
    auto& listener = std::get<UdpListener>(opened);

    std::optional<RecordFile> record;
    if (options.recordPath) {
        auto started = StartRecording(options);
        if (const auto* error = std::get_if<std::string>(&started)) {
            return Fail(*error, kExitUsage);
        }
        record.emplace(std::move(std::get<RecordFile>(started)));
    }
    StopOnInterrupt(g_stopRequested);

    std::optional<std::chrono::duration<double>> listenFor;
    if (options.seconds > 0) {
        listenFor = std::chrono::duration<double>(options.seconds);
    }
    const bool onTerminal = IsTerminal(stdout);
    std::printf("%s\n", FormatListeningLine(listenFor).c_str());
    std::fflush(stdout);

    CheckLoopSettings settings;
    if (listenFor) {
        settings.listenFor = std::chrono::ceil<std::chrono::steady_clock::duration>(*listenFor);
    }
    settings.progressEvery =
        onTerminal ? std::chrono::steady_clock::duration(kLiveProgressEvery) : kPlainProgressEvery;
    LiveLine progressLine(stdout, onTerminal);
    const CheckProgressSink showProgress = [&](const CheckProgress& progress) {
        progressLine.Show(FormatProgressLine(progress, listenFor));
    };
    const DatagramSource receive = [&listener](std::span<std::byte> buffer,
                                               std::chrono::milliseconds timeout) {
        return listener.Receive(buffer, timeout);
    };
    DatagramKeeper keep;
    if (record) {
        keep = [&](const ReceivedDatagram& datagram,
                   std::span<const std::byte> payload) -> std::optional<std::string> {
            const auto error = record->Append(
                PcapRecord({datagram.source, datagram.sourcePort, datagram.destination, kGaugePort,
                            datagram.received, payload}));
            if (error) {
                return "cannot write '" + *options.recordPath + "': " + *error +
                       "; the datagrams recorded before are kept";
            }
            return std::nullopt;
        };
    }

    const CheckOutcome outcome = RunCheck(settings, receive, keep, showProgress, g_stopRequested);
    progressLine.Clear();
    if (outcome.keepError) {
        std::fflush(stdout);
        return Fail(*outcome.keepError, kExitUsage);
    }
    const CheckSetting setting{outcome.listened, outcome.interrupted, LocalIPv4Addresses(),
                               kHostSystem};
    std::printf("\n%s", FormatCheckReport(outcome.tally, setting).c_str());
    return CheckExitStatus(outcome.tally);
}
