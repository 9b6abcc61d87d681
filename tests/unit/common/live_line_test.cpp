/*
 * Tests LiveLine, which shows a changing status text on a stream. When told the stream is a
 * terminal, each Show rewrites the one line in place from a carriage return and skips a text equal
 * to the last; otherwise each text goes on a line of its own. Clear and Leave end the shown line,
 * and Leave puts a final text in its place.
 */
#include "companions/common/live_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Flushes and rewinds so that all LiveLine wrote is read back from the start.
std::string Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

TEST(LiveLine, RewritesInPlaceOnATerminalAndSkipsARepeat) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    ASSERT_TRUE(file);
    LiveLine line(file.get(), true);
    EXPECT_TRUE(line.Show("1 s"));
    EXPECT_TRUE(line.Show("1 s"));
    EXPECT_TRUE(line.Show("2 s"));
    line.Clear();
    // The repeated "1 s" wrote nothing, though Show still returned true.
    EXPECT_EQ(Written(file.get()), "\r1 s\033[K\r2 s\033[K\r\033[K");
}

TEST(LiveLine, WritesEveryTextOnALineOfItsOwnElsewhere) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    ASSERT_TRUE(file);
    LiveLine line(file.get(), false);
    EXPECT_TRUE(line.Show("1 s"));
    EXPECT_TRUE(line.Show("1 s"));
    line.Clear();
    // Off a terminal the repeat is written, and Clear adds nothing.
    EXPECT_EQ(Written(file.get()), "1 s\n1 s\n");
}

// The text left behind ends its line, and the line after it starts afresh: the
// same text again is shown again.
TEST(LiveLine, LeavesTheLastTextOnALineOfItsOwn) {
    struct Case {
        bool live;
        const char* written;
    };
    for (const Case& c :
         {Case{true, "\r1 s\033[K\rdone\033[K\n\r1 s\033[K"}, Case{false, "1 s\ndone\n1 s\n"}}) {
        SCOPED_TRACE(c.live);
        const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
        ASSERT_TRUE(file);
        LiveLine line(file.get(), c.live);
        EXPECT_TRUE(line.Show("1 s"));
        line.Leave("done");
        EXPECT_TRUE(line.Show("1 s"));
        EXPECT_EQ(Written(file.get()), c.written);
    }
}

}  // namespace
