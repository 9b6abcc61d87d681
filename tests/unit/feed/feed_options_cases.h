#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "companions/feed/feed_options.h"

// The tables of feed_options_test.cpp (sending and replaying) and
// relay_options_test.cpp, read by the tests of the former.
namespace feed_options_test {

// What it sends with when no option is given, changed by `change`.
inline FeedOptions Defaults(auto change) {
    FeedOptions options{.host = "127.0.0.1",
                        .port = 40000,
                        .rate = 60,
                        .size = 92,
                        .profile = FeedProfile::Lap,
                        .speed = 1,
                        .capturePort = 40000,
                        .maxGap = 5};
    change(options);
    return options;
}

inline const auto kUnchanged = [](FeedOptions&) {};

struct AcceptedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    FeedOptions expected;
};

inline void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedOptionsAccepted : public testing::TestWithParam<AcceptedCase> {};

struct RejectedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    std::string message;
};

inline void PrintTo(const RejectedCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedOptionsRejected : public testing::TestWithParam<RejectedCase> {};

}  // namespace feed_options_test
