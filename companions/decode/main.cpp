// dashmere-decode: the dashboard datagrams of captures as rows of CSV or JSON Lines.
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companions/common/command_line.h"
#include "companions/common/output_file.h"
#include "companions/common/program_failure.h"
#include "companions/common/program_start.h"
#include "companions/common/stop_signal.h"
#include "companions/common/terminal_text.h"
#include "companions/decode/capture_rows.h"
#include "companions/decode/decode_options.h"
#include "companions/decode/decode_status.h"
#include "companions/decode/standard_output.h"

namespace {

constexpr std::string_view kProgramName = "dashmere-decode";

std::atomic<bool> g_stopRequested{false};

// File names come from the command line and messages from the files: nothing in
// them may steer the terminal.
void TellSafely(std::string_view message) {
    Tell(EscapeControls(message));
}

int FailSafely(std::string_view message, int status) {
    return Fail(EscapeControls(message), status);
}

std::variant<OutputFile, std::string> CreateOutput(const std::string& path, bool force) {
    auto created = OutputFile::Create(
        path, force ? OutputFile::Existing::Replace : OutputFile::Existing::Refuse);
    if (const auto* error = std::get_if<OutputFile::CreateError>(&created)) {
        if (!error->notAFile.empty()) {
            return Quoted(path) + " is " + error->notAFile +
                   ", not a file: --output needs a file name";
        }
        if (error->exists) {
            return Quoted(path) + " exists; --force replaces it";
        }
        return "cannot create " + Quoted(path) + ": " + error->message;
    }
    return std::move(std::get<OutputFile>(created));
}

// Each capture is opened and its header read once, before any output is made: a
// file that is no capture stops the program first, and a pipe is read once.
std::variant<std::vector<std::unique_ptr<OpenedCapture>>, std::string> OpenCaptures(
    const DecodeOptions& options) {
    std::vector<std::unique_ptr<OpenedCapture>> captures;
    for (const std::string& path : options.captures) {
        auto opened = OpenCapture(path, options.port, g_stopRequested);
        if (auto* refusal = std::get_if<std::string>(&opened)) {
            return std::move(*refusal);
        }
        captures.push_back(std::move(std::get<std::unique_ptr<OpenedCapture>>(opened)));
    }
    return captures;
}

// Where the rows go: the --output file, or the standard output.
struct RowOutput {
    std::optional<OutputFile> file;
    std::string target;       // for messages
    bool readerGone = false;  // whoever read the standard output has gone

    std::optional<std::string> Write(std::string_view rows) {
        std::optional<std::string> error;
        if (file) {
            error = file->Append(std::as_bytes(std::span(rows.data(), rows.size())));
        } else if (std::fwrite(rows.data(), 1, rows.size(), stdout) != rows.size()) {
            // Whoever read the rows has gone (`| head -1`): the program ends quietly.
            readerGone = OutputClosed(stdout);
            error = StandardOutputErrorText();
        }
        if (error) {
            return "cannot write " + target + ": " + *error;
        }
        return std::nullopt;
    }

    // Puts the output in its place after a run that went well, and yields why it
    // could not be; a run that ends on a failure takes away what it made, so that
    // the same command works once the cause is gone (a replaced file stays as it was).
    std::optional<std::string> Finish(std::optional<std::string> fault, bool interrupted) {
        if (!fault && !interrupted && std::fflush(stdout) != 0) {
            readerGone = OutputClosed(stdout);
            fault = "cannot write the output: " + StandardOutputErrorText();
        }
        if (!fault && !interrupted && file) {
            if (auto error = file->Commit()) {
                fault = "cannot write " + target + ": " + *error;
            }
        }
        if ((fault || interrupted) && file) {
            file->Abandon();
        }
        // The rows come first on a shared terminal, then what was not a row.
        std::fflush(stdout);
        return fault;
    }
};

std::variant<RowOutput, std::string> OpenRowOutput(const DecodeOptions& options) {
    RowOutput output;
    output.target = options.outputPath ? Quoted(*options.outputPath) : "the output";
    if (options.outputPath) {
        auto created = CreateOutput(*options.outputPath, options.force);
        if (auto* refusal = std::get_if<std::string>(&created)) {
            return std::move(*refusal);
        }
        output.file.emplace(std::move(std::get<OutputFile>(created)));
    }
    return output;
}

// What decoding the captures in turn left to say.
struct Decoded {
    std::optional<std::string> fault;  // the first failure; decoding stopped there
    std::vector<std::string> notes;
};

Decoded DecodeAll(std::vector<std::unique_ptr<OpenedCapture>>& captures, DatagramDecoder& decoder,
                  const RowSink& sink) {
    Decoded decoded;
    std::string header;
    decoder.AppendHeader(header);
    decoded.fault = sink(header);
    for (auto& capture : captures) {
        if (decoded.fault || g_stopRequested.load()) {
            break;
        }
        CaptureOutcome outcome = DecodeCapture(*capture, decoder, sink);
        capture.reset();  // closed once read
        decoded.notes.insert(decoded.notes.end(), outcome.notes.begin(), outcome.notes.end());
        decoded.fault = std::move(outcome.failure);
    }
    return decoded;
}

// Says what was not a row, after the rows, and yields the exit status.
int Conclude(const DecodeOptions& options, const RowOutput& output, const Decoded& decoded,
             const DecodeTally& tally) {
    for (const std::string& note : decoded.notes) {
        TellSafely(note);
    }
    if (const std::string times = TimesBeyondIsoText(tally); !times.empty()) {
        TellSafely(times);
    }
    std::fputs(OtherLengthsText(tally, options.allLengths).c_str(), stderr);
    if (output.readerGone) {
        return tally.gaugeDatagrams > 0 ? kDecodeExitRows : kDecodeExitNoRows;
    }
    if (decoded.fault) {
        return FailSafely(*decoded.fault, kDecodeExitFailure);
    }
    if (tally.gaugeDatagrams == 0) {
        return FailSafely("no datagram of 92 bytes sent to UDP port " +
                              std::to_string(options.port) + " in the capture",
                          kDecodeExitNoRows);
    }
    return kDecodeExitRows;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareStandardOutput();
    const auto start = StartProgram(kProgramName, argc, argv, &ParseDecodeOptions, &DecodeUsage);
    if (const int* status = std::get_if<int>(&start)) {
        return *status;
    }
    const auto& options = std::get<DecodeOptions>(start);
    // A second signal ends the program at once, as a wait the first did not end may.
    StopOnInterrupt(g_stopRequested, RepeatedStop::EndsProcess);

    auto opened = OpenCaptures(options);
    if (const auto* refusal = std::get_if<std::string>(&opened)) {
        return FailSafely(*refusal, kDecodeExitFailure);
    }
    auto& captures = std::get<std::vector<std::unique_ptr<OpenedCapture>>>(opened);
    auto created = OpenRowOutput(options);
    if (const auto* refusal = std::get_if<std::string>(&created)) {
        return FailSafely(*refusal, kDecodeExitFailure);
    }
    auto& output = std::get<RowOutput>(created);

    const RowLayout layout{options.raw, options.allLengths, captures.size() > 1};
    // Text the sender chose is escaped on a terminal; what goes to a file or a pipe
    // is data, with only the spreadsheet's guard.
    const TextPolicy policy{!options.textAsSent, !options.outputPath && StandardOutputIsTerminal()};
    DatagramDecoder decoder(options.format, layout, policy);
    Decoded decoded = DecodeAll(captures, decoder,
                                [&output](std::string_view rows) { return output.Write(rows); });
    const bool interrupted = g_stopRequested.load() && !output.readerGone;
    decoded.fault = output.Finish(std::move(decoded.fault), interrupted);
    if (interrupted) {
        return FailSafely(options.force ? "interrupted; " + output.target + " stays as it was"
                          : output.file ? "interrupted; " + output.target + " was not made"
                                        : "interrupted; the rows end there",
                          kDecodeExitFailure);
    }
    return Conclude(options, output, decoded, decoder.Tally());
}
