#include "companions/common/stop_signal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "companions/common/live_line.h"

namespace {

// Every signal that ends a run from outside sets the flag, and the process goes on.
TEST(StopOnInterrupt, SetsTheFlagForEachStopSignal) {
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(stop);
        std::atomic<bool> stopRequested{false};
        StopOnInterrupt(stopRequested);
        ASSERT_EQ(std::raise(stop), 0);
        EXPECT_TRUE(stopRequested.load());
    }
}

// Where asked for, a second signal ends the process by that signal; by default it
// only asks again.
TEST(StopOnInterruptDeathTest, EndsTheProcessOnTheSecondSignalWhereAskedFor) {
    const auto twoSignals = [](RepeatedStop repeated) {
        std::atomic<bool> stopRequested{false};
        StopOnInterrupt(stopRequested, repeated);
        std::raise(SIGTERM);
        if (!stopRequested.load()) {
            _exit(3);
        }
        std::raise(SIGTERM);
        _exit(0);
    };
    EXPECT_EXIT(twoSignals(RepeatedStop::EndsProcess), testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(twoSignals(RepeatedStop::SameAsFirst), testing::ExitedWithCode(0), "");
}

// A pipe whose reader has gone: the write fails instead of ending the process, and
// is told apart from other failures.
TEST(OutputClosed, TellsAPipeWhoseReaderWentAway) {
    std::atomic<bool> stopRequested{false};
    StopOnInterrupt(stopRequested);
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::FILE* stream = fdopen(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    LiveLine line(stream, false);
    EXPECT_FALSE(line.Show("1 s: 3 datagrams"));
    EXPECT_TRUE(OutputClosed(stream));
    EXPECT_FALSE(stopRequested.load());
    std::fclose(stream);

    std::FILE* full = std::fopen("/dev/full", "w");
    if (full != nullptr) {
        LiveLine onFullDevice(full, false);
        EXPECT_FALSE(onFullDevice.Show("1 s: 3 datagrams"));
        EXPECT_FALSE(OutputClosed(full));
        std::fclose(full);
    }
}

}  // namespace
