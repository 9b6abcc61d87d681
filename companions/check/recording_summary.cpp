/*
 * Turns a RecordingSummary into the report's closing sentences. A line on the size limit comes
 * first when the limit stopped the recording. Then follows either that an existing file was kept,
 * or how many datagrams and bytes went to the file. Everything is wrapped by WrapLines.
 */
#include "companions/check/recording_summary.h"

#include "companions/check/wrapped_text.h"
#include "companions/common/command_line.h"
#include "companions/common/list_text.h"
#include "companions/common/number_option.h"
#include "companions/common/terminal_text.h"

std::string FormatRecordingSummary(const RecordingSummary& summary) {
    // Control characters in the path are escaped before quoting, so they reach the terminal as
    // visible text.
    const std::string file = Quoted(EscapeControls(summary.path));
    std::string text;
    if (summary.limitReached) {
        text += "Recording stopped at the limit of " + ByteSizeText(*summary.limitReached) +
                " (--record-limit); " + Counted(summary.notRecorded, "datagram", "datagrams") +
                " after it were not recorded.\n";
    }
    if (summary.leftAsItWas) {
        return WrapLines(text + "Recorded no datagrams, so " + file + " was left as it was.\n");
    }
    return WrapLines(text + "Recorded " + Counted(summary.datagrams, "datagram", "datagrams") +
                     " (" + Counted(static_cast<std::int64_t>(summary.bytes), "byte", "bytes") +
                     ") to " + file + ".\n");
}
