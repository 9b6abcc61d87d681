// dashmere-check --record: the capture read back by the usual capture tools, and a
// recording that cannot go on. These tests hold port 40000.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/e2e/check/check_program.h"
#include "tests/e2e/check/loopback_sender.h"
#include "tests/support/running_program.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;

// Paths to the capture tools are fixed at build time. When a tool was not found, the value is the
// NOTFOUND marker that the tests compare against.
const std::string kTcpdump = DASHMERE_TCPDUMP;
const std::string kTshark = DASHMERE_TSHARK;

// Header, IPv4 and UDP headers in front of each payload in the capture.
constexpr std::size_t kFileHeader = 24;
// 16 bytes of pcap record header, 20 of IPv4 header without options and 8 of UDP header make 44
// bytes per record. A 92-byte payload therefore makes a 136-byte record.
constexpr std::size_t kRecordOverhead = 16 + 20 + 8;

// Reads the whole file as raw bytes, sized beforehand with file_size. The tests use it to show
// that a file kept its exact earlier contents.
std::string Contents(const fs::path& path) {
    std::string text(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// Each test gets its own scratch folder, with the capture path inside it. m_folder and m_capture
// are built from m_scratch, so the members must stay declared in this order.
class CheckRecord : public testing::Test {
protected:
    // tcpdump's lines for the capture; its complaints, if any, in `complaints`.
    std::vector<std::string> Tcpdump(std::string& complaints) const {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A missing tcpdump fails the test without stopping it.
        EXPECT_NE(kTcpdump, "DASHMERE_TCPDUMP-NOTFOUND") << "install Debian's tcpdump";
        const auto result = RunToEnd(kTcpdump, {"-nn", "-r", m_capture.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        complaints.clear();
        // tcpdump writes its "reading from file" banner to stderr. Every other stderr line, such
        // as a warning about a truncated record, counts as a complaint.
        for (const std::string& line : Lines(result.err)) {
            if (!line.starts_with("reading from file ")) {
                complaints += line + "\n";
            }
        }
        // One line per packet that tcpdump could read, in file order.
        return Lines(result.out);
    }

    const TemporaryFolder m_scratch{"dashmere-check"};
    const fs::path m_folder = m_scratch.Path();
    const fs::path m_capture = m_folder / "run.pcap";
};

TEST_F(CheckRecord, CaptureReadsBackInTcpdumpAndTshark) {
    ASSERT_NE(kTshark, "DASHMERE_TSHARK-NOTFOUND") << "install Debian's tshark";
    // Two senders on different loopback addresses, so each record's source shows which one sent
    // it.
    const LoopbackSender a("127.0.0.1");
    const LoopbackSender b("127.0.0.3");
    ASSERT_TRUE(a.Bound() && b.Bound());

    // With --seconds 0 the run does not end by itself; this test ends it with SIGINT below.
    RunningProgram check(kCheck, {"--seconds", "0", "--record", m_capture.string()});
    // Sending only after the listening line ensures the port is already bound when the datagrams
    // arrive.
    ASSERT_TRUE(check.WaitForOutput(kListening, kStartTimeout)) << check.OutputSoFar();
    // Wall-clock bounds around the sends. Each capture stamp must fall between them, within 1 ms
    // either way.
    const double before =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    struct Sent {
        const LoopbackSender* sender;
        std::size_t size;
    };
    // Exact, longer, shorter, empty, exact again and 1400 bytes, alternating senders. The
    // recording must keep every one, whatever its length, in sending order.
    const std::vector<Sent> sent = {{&a, 92}, {&b, 96}, {&a, 91}, {&b, 0}, {&a, 92}, {&b, 1400}};
    for (const Sent& s : sent) {
        ASSERT_TRUE(s.sender->Send(std::vector<std::byte>(s.size, std::byte{0xA5})));
    }
    const double after =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // SIGINT ends the run normally, hence status 0 below.
    check.Signal(SIGINT);
    const auto result = check.Finish(kRunTimeout);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    std::string complaints;
    const std::vector<std::string> dumped = Tcpdump(complaints);
    // Any complaint from tcpdump fails the test, even when every line parses.
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(dumped.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const LoopbackSender& sender = *sent[i].sender;
        // With -nn, tcpdump prints numeric addresses with the port joined by a dot, and its
        // "length" is the payload size alone.
        EXPECT_TRUE(dumped[i].ends_with(" IP " + sender.Address() + "." + sender.Port() +
                                        " > 127.0.0.1.40000: UDP, length " +
                                        std::to_string(sent[i].size)))
            << dumped[i];
    }

    // tshark checks the UDP checksum and gives the time stamps.
    const auto fields =
        RunToEnd(kTshark, {"-r", m_capture.string(), "-o", "udp.check_checksum:TRUE",
                           "-T", "fields",           "-E", "separator=,",
                           "-e", "ip.src",           "-e", "udp.srcport",
                           "-e", "ip.dst",           "-e", "udp.dstport",
                           "-e", "udp.length",       "-e", "udp.checksum.status",
                           "-e", "frame.time_epoch"});
    ASSERT_EQ(fields.exitCode, 0) << fields.err;
    const std::vector<std::string> rows = Lines(fields.out);
    ASSERT_EQ(rows.size(), sent.size()) << fields.out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const LoopbackSender& sender = *sent[i].sender;
        // udp.length includes the 8-byte UDP header, so 92 bytes sent show as 100. With
        // udp.check_checksum on, tshark verifies each checksum, and status 1 means good.
        const std::string expected = sender.Address() + "," + sender.Port() + ",127.0.0.1,40000," +
                                     std::to_string(sent[i].size + 8) + ",1,";  // 1: good
        EXPECT_TRUE(rows[i].starts_with(expected)) << rows[i] << " expected " << expected;
        // frame.time_epoch is the last field requested, so the text after the last comma is the
        // stamp in seconds.
        const double stamp = std::stod(rows[i].substr(rows[i].rfind(',') + 1));
        EXPECT_GE(stamp, before - 1e-3) << rows[i];
        EXPECT_LE(stamp, after + 1e-3) << rows[i];
    }
}

TEST_F(CheckRecord, NeverReplacesAnExistingFileWithoutForce) {
    // Some existing file at the capture path. Its exact text is compared afterwards to prove
    // nothing touched it.
    std::ofstream(m_capture, std::ios::binary) << "an earlier capture";
    const auto refused = RunToEnd(kCheck, {"--seconds", "0.1", "--record", m_capture.string()});
    // Without --force the check refuses before listening: status 2, one line on stderr and nothing
    // on stdout.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err,
              "dashmere-check: '" + m_capture.string() + "' exists; --force replaces it\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Contents(m_capture), "an earlier capture");

    // With nothing arriving, --force has nothing better to put there.
    const auto kept =
        RunToEnd(kCheck, {"--seconds", "0.1", "--force", "--record", m_capture.string()});
    // Status 3 is the result when no datagram arrived during the 0.1 s run.
    EXPECT_EQ(kept.exitCode, 3) << kept.err;
    EXPECT_TRUE(Unwrapped(kept.out).ends_with(" Recorded no datagrams, so '" + m_capture.string() +
                                              "' was left as it was. "))
        << kept.out;
    EXPECT_EQ(Contents(m_capture), "an earlier capture");
    // The folder holds only the old file, so the aborted recording left no partial capture beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(CheckRecord, AFileThatCannotBeCreatedIsOneLineAndStatus2) {
    const fs::path nowhere = m_folder / "missing" / "run.pcap";
    // The parent folder "missing" is never created, so creating the file fails with ENOENT, and
    // that error's text ends the message.
    const auto result = RunToEnd(kCheck, {"--seconds", "0.1", "--record", nowhere.string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "dashmere-check: cannot create '" + nowhere.string() +
                              "': No such file or directory\n");
}

// The file may grow to `limit` bytes, as on a disk that fills up: the write that
// crosses it is cut short, the next one fails.
TEST_F(CheckRecord, AFullDiskEndsTheRunAndLeavesWholeRecords) {
    // 44 + 92 = 136 bytes per record.
    constexpr std::size_t kRecord = kRecordOverhead + 92;
    // 24 + 2*136 + 68 = 364 bytes: two whole records fit, and the third is cut off halfway
    // through.
    const std::size_t limit = kFileHeader + 2 * kRecord + kRecord / 2;
    const LoopbackSender a("127.0.0.1");
    ASSERT_TRUE(a.Bound());
    // Ignored signals stay ignored across exec, so the crossing write fails with
    // EFBIG instead of killing the check.
    RunningProgram check(
        "sh",
        {"-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(limit) + " -- \"$0\" \"$@\"",
         kCheck, "--seconds", "0", "--record", m_capture.string()});
    ASSERT_TRUE(check.WaitForOutput(kListening, kStartTimeout)) << check.OutputSoFar();
    // Five datagrams: the third crosses the limit and ends the run, so at most two can be recorded
    // whole.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(a.Send(std::vector<std::byte>(92, std::byte{static_cast<unsigned char>(i)})));
    }
    const auto result = check.Finish(kRunTimeout);
    // Status 2 for the failed write, even though the report still follows on stdout.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "dashmere-check: cannot write '" + m_capture.string() +
                              "': File too large; the datagrams recorded before are kept\n");
    // The report still follows, with what the file holds.
    EXPECT_TRUE(Contains(result.out, "\nVerdict: the window would show these datagrams"))
        << result.out;
    EXPECT_TRUE(Unwrapped(result.out)
                    .ends_with(" Recorded 2 datagrams (" +
                               std::to_string(kFileHeader + 2 * kRecord) + " bytes) to '" +
                               m_capture.string() + "'. "))
        << result.out;

    // 24 + 2*136 = 296 bytes. Nothing of the third record's partial write may remain.
    EXPECT_EQ(fs::file_size(m_capture), kFileHeader + 2 * kRecord);
    std::string complaints;
    // tcpdump reads exactly the two whole records, without a warning about a cut-off one.
    EXPECT_EQ(Tcpdump(complaints).size(), 2u);
    EXPECT_EQ(complaints, "");
}

TEST_F(CheckRecord, StopsRecordingAtTheLimitAndSaysSo) {
    constexpr std::size_t kRecord = kRecordOverhead + 92;
    // 4096 bytes, which the report writes as 4 KiB.
    constexpr std::size_t kLimit = 4096;
    constexpr int kSent = 40;
    // (4096 - 24) / 136 = 29 whole records fit (24 + 29*136 = 3968), and a 30th would reach 4104.
    // The other 11 of the 40 are not recorded.
    constexpr std::size_t kFit = (kLimit - kFileHeader) / kRecord;
    const LoopbackSender a("127.0.0.1");
    ASSERT_TRUE(a.Bound());
    RunningProgram check(kCheck, {"--seconds", "0", "--record", m_capture.string(),
                                  "--record-limit", std::to_string(kLimit)});
    ASSERT_TRUE(check.WaitForOutput(kListening, kStartTimeout)) << check.OutputSoFar();
    for (int i = 0; i < kSent; ++i) {
        // Each datagram's bytes carry its index, 0 to 39.
        ASSERT_TRUE(a.Send(std::vector<std::byte>(92, std::byte{static_cast<unsigned char>(i)})));
    }
    check.Signal(SIGINT);
    const auto result = check.Finish(kRunTimeout);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The report still counts all 40 datagrams as 92 bytes; the limit stops only the recording.
    EXPECT_TRUE(Contains(result.out, "  " + std::to_string(kSent) + " of 92 bytes\n"))
        << result.out;
    EXPECT_TRUE(Unwrapped(result.out)
                    .ends_with(" Recording stopped at the limit of 4 KiB (--record-limit); " +
                               std::to_string(kSent - kFit) +
                               " datagrams after it were not recorded. Recorded " +
                               std::to_string(kFit) + " datagrams (" +
                               std::to_string(kFileHeader + kFit * kRecord) + " bytes) to '" +
                               m_capture.string() + "'. "))
        << result.out;
    std::string complaints;
    EXPECT_EQ(Tcpdump(complaints).size(), kFit);
    EXPECT_EQ(complaints, "");
}

// --force puts the new capture in the link's place at the end; the file the link
// pointed to is not touched.
TEST_F(CheckRecord, ForceReplacesALinkItselfNeverItsTarget) {
    const fs::path target = m_folder / "someone-elses-file";
    std::ofstream(target, std::ios::binary) << "not a capture";
    // The capture path is a symbolic link to another file, which --force must not write through.
    fs::create_symlink(target, m_capture);
    const LoopbackSender a("127.0.0.1");
    ASSERT_TRUE(a.Bound());
    RunningProgram check(kCheck, {"--seconds", "0", "--force", "--record", m_capture.string()});
    ASSERT_TRUE(check.WaitForOutput(kListening, kStartTimeout)) << check.OutputSoFar();
    // While the check runs, the path is still the link. The new file takes its place only when the
    // run ends.
    EXPECT_TRUE(fs::is_symlink(m_capture)) << "replaced only at the end";
    ASSERT_TRUE(a.Send(std::vector<std::byte>(92, std::byte{1})));
    check.Signal(SIGINT);
    const auto result = check.Finish(kRunTimeout);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The link's target keeps its text byte for byte.
    EXPECT_EQ(Contents(target), "not a capture");
    EXPECT_FALSE(fs::is_symlink(m_capture));
    std::string complaints;
    EXPECT_EQ(Tcpdump(complaints).size(), 1u);
    EXPECT_EQ(complaints, "");
    // The folder now holds two entries: the untouched target and the new capture where the link
    // was.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);
}

// `dashmere-check | head -1`: the reader goes after the first line; the check ends
// quietly at its next line, as after Ctrl+C, and the recording is put in place whole.
TEST_F(CheckRecord, AClosedPipeEndsTheRunQuietlyWithTheRecordingWhole) {
    const LoopbackSender a("127.0.0.1");
    ASSERT_TRUE(a.Bound());
    // "$0" "$@" run the check with the arguments that follow. PIPESTATUS[0] returns the check's
    // own status rather than head's.
    RunningProgram pipeline(
        "bash", {"-c", "\"$0\" \"$@\" | head -1; exit \"${PIPESTATUS[0]}\"", kCheck, "--seconds",
                 "0", "--force", "--record", m_capture.string()});
    // head passes on one line, which must be the listening line, then exits and closes the pipe.
    ASSERT_TRUE(pipeline.WaitForOutput(kListening, kStartTimeout)) << pipeline.OutputSoFar();
    constexpr int kSent = 5;
    for (int i = 0; i < kSent; ++i) {
        ASSERT_TRUE(a.Send(std::vector<std::byte>(92, std::byte{2})));
    }
    // No signal is sent: the check must end by itself once its next write to the closed pipe
    // fails.
    const auto result = pipeline.Finish(kRunTimeout);
    ASSERT_FALSE(result.timedOut);
    // 0 once the datagrams came before the end (the usual case), 3 had the end come first.
    ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 3)
        << (result.exitCode ? std::to_string(*result.exitCode) : "killed") << result.err;
    // The broken pipe must leave nothing on stderr.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Lines(result.out).size(), 1u) << result.out;
    // The capture is put in place as a regular file even though the run ended early.
    ASSERT_TRUE(fs::is_regular_file(m_capture));
    std::string complaints;
    // Status 0 means all 5 datagrams were recorded. Status 3 means the file exists but tcpdump
    // finds no packets in it.
    EXPECT_EQ(Tcpdump(complaints).size(), result.exitCode == 0 ? kSent : 0u);
    EXPECT_EQ(complaints, "");
    // Only the capture remains, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

}  // namespace
