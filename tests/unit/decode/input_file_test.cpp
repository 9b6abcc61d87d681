/*
 * Checks that capture input opened by path reads a pipe as its writer sends bytes, that a stop
 * request ends a blocked read, and that a folder or a missing path is refused with a message. The
 * Pipe helper owns both ends of a pipe and exposes the reading end as a /dev/fd path. Each test
 * hands that path to OpenInputStream or InputFile::Open together with a shared stop flag; Read
 * takes the same flag again.
 */
#include "companions/decode/input_file.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <istream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Owns both pipe descriptors; -1 marks an end that is already closed, so the destructor closes
// each end at most once.
struct Pipe {
    // ends[0] is the reading end and ends[1] the writing end; EXPECT rather than ASSERT reports a
    // failed pipe() without leaving the constructor.
    Pipe() { EXPECT_EQ(pipe(ends.data()), 0); }
    ~Pipe() {
        for (const int end : ends) {
            if (end >= 0) {
                close(end);
            }
        }
    }
    // Naming the descriptor under /dev/fd lets code that opens by path reach this same pipe.
    std::string ReadingPath() const { return "/dev/fd/" + std::to_string(ends[0]); }
    // Closing the writing end is what gives the reader end of file; resetting it to -1 stops the
    // destructor from closing it twice.
    void CloseWriting() {
        close(ends[1]);
        ends[1] = -1;
    }
    std::array<int, 2> ends{-1, -1};
};

// A pipe is read as its writer gives it, to the end, as one stream.
TEST(InputFile, ReadsAPipeAsItComes) {
    Pipe pipe;
    std::atomic<bool> stop{false};
    auto opened = OpenInputStream(pipe.ReadingPath(), stop);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<std::istream>>(opened));
    std::istream& in = *std::get<std::unique_ptr<std::istream>>(opened);
    // Three pieces arrive 20 ms apart, so a single read must keep waiting across the pauses
    // instead of returning at the first one.
    std::thread writer([&pipe] {
        for (const char* piece : {"pcap", "-bytes", ", slowly"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_GT(write(pipe.ends[1], piece, std::char_traits<char>::length(piece)), 0);
        }
        pipe.CloseWriting();
    });
    // 64 bytes is more than the 18 written (4 + 6 + 8), so the read can only end at end of file:
    // eof is set, bad is not, and gcount is 18.
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Joining before the checks makes sure every write has happened and the writer's own EXPECTs
    // have run.
    writer.join();
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(in.gcount())), "pcap-bytes, slowly");
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
}

// A wait for a pipe that gives nothing ends once a stop is asked for, however the
// request comes: the read ends as at the end of the file.
TEST(InputFile, AWaitEndsOnceAStopIsAsked) {
    Pipe pipe;
    std::atomic<bool> stop{false};
    auto opened = InputFile::Open(pipe.ReadingPath(), stop);
    ASSERT_TRUE(std::holds_alternative<InputFile>(opened));
    // After 50 ms this sets the flag while Read is still waiting on a pipe that nobody writes to.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.store(true);
    });
    std::array<std::byte, 16> bytes{};
    const auto result = std::get<InputFile>(opened).Read(bytes, stop);
    stopper.join();
    // Zero bytes with error 0 is the same result a read gets at end of file.
    EXPECT_EQ(result.got, 0U);
    EXPECT_EQ(result.error, 0);
}

TEST(InputFile, RefusesAFolderAndSaysWhyAFileCannotBeOpened) {
    std::atomic<bool> stop{false};
    const auto folder = InputFile::Open(fs::temp_directory_path().string(), stop);
    ASSERT_TRUE(std::holds_alternative<std::string>(folder));
    EXPECT_EQ(std::get<std::string>(folder), "it is a folder, not a capture");
    const auto missing =
        InputFile::Open((fs::temp_directory_path() / "no such capture.pcap").string(), stop);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    // The text for a missing file is the system's error message for a missing path.
    EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
}

}  // namespace
