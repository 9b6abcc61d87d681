// dashmere-decode: the dashboard datagrams of captures as rows of CSV or JSON Lines.
#include <cstdio>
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
#include "companions/common/terminal_text.h"
#include "companions/decode/capture_rows.h"
#include "companions/decode/decode_options.h"
#include "companions/decode/decode_status.h"
#include "companions/decode/standard_output.h"

namespace {

constexpr std::string_view kProgramName = "dashmere-decode";

// File names come from the command line and messages from the files: nothing in
// them may steer the terminal.
int FailSafely(std::string_view message, int status) {
    return Fail(EscapeControls(message), status);
}

}  // namespace

int main(int argc, char** argv) {
    PrepareStandardOutput();
    const auto start = StartProgram(kProgramName, argc, argv, &ParseDecodeOptions, &DecodeUsage);
    if (const int* status = std::get_if<int>(&start)) {
        return *status;
    }
    const auto& options = std::get<DecodeOptions>(start);

    // A file that is no capture stops the program before any output is made.
    for (const std::string& capture : options.captures) {
        if (auto refusal = CaptureRefusal(capture)) {
            return FailSafely(*refusal, kDecodeExitFailure);
        }
    }

    std::optional<OutputFile> file;
    if (options.outputPath) {
        auto created =
            OutputFile::Create(*options.outputPath, options.force ? OutputFile::Existing::Replace
                                                                  : OutputFile::Existing::Refuse);
        if (const auto* error = std::get_if<OutputFile::CreateError>(&created)) {
            return FailSafely(
                error->exists
                    ? Quoted(*options.outputPath) + " exists; --force replaces it"
                    : "cannot create " + Quoted(*options.outputPath) + ": " + error->message,
                kDecodeExitFailure);
        }
        file.emplace(std::move(std::get<OutputFile>(created)));
    }
    const std::string target = options.outputPath ? Quoted(*options.outputPath) : "the output";
    const RowSink sink = [&](std::string_view rows) -> std::optional<std::string> {
        std::optional<std::string> error;
        if (file) {
            error = file->Append(std::as_bytes(std::span(rows.data(), rows.size())));
        } else if (std::fwrite(rows.data(), 1, rows.size(), stdout) != rows.size()) {
            error = "the output is closed or full";
        }
        if (error) {
            return "cannot write " + target + ": " + *error;
        }
        return std::nullopt;
    };

    DatagramDecoder decoder(options.format, RowLayout{options.raw, options.allLengths});
    std::string header;
    decoder.AppendHeader(header);
    std::optional<std::string> fault = sink(header);
    std::vector<std::string> notes;
    for (const std::string& capture : options.captures) {
        if (fault) {
            break;
        }
        CaptureOutcome outcome = DecodeCapture(capture, options.port, decoder, sink);
        notes.insert(notes.end(), outcome.notes.begin(), outcome.notes.end());
        fault = std::move(outcome.failure);
    }
    if (!fault && file) {
        if (auto error = file->Commit()) {
            fault = "cannot write " + target + ": " + *error;
        }
    }
    if (!fault && std::fflush(stdout) != 0) {
        fault = "cannot write the output";
    }

    // The rows come first on a shared terminal, then what was not a row.
    std::fflush(stdout);
    for (const std::string& note : notes) {
        std::fprintf(stderr, "%s\n", EscapeControls(note).c_str());
    }
    const DecodeTally& tally = decoder.Tally();
    std::fputs(OtherLengthsText(tally, options.allLengths).c_str(), stderr);
    if (fault) {
        return FailSafely(*fault, kDecodeExitFailure);
    }
    if (tally.gaugeDatagrams == 0) {
        return FailSafely("no datagram of 92 bytes sent to UDP port " +
                              std::to_string(options.port) + " in the capture",
                          kDecodeExitNoRows);
    }
    return kDecodeExitRows;
}
