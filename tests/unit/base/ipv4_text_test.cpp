#include "base/ipv4_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace {

struct DottedCase {
    std::array<std::uint8_t, 4> octets;
    std::string_view text;
};

// Each octet's width from one to three digits, and the longest text of all.
constexpr DottedCase kDottedCases[] = {
    {{127, 0, 0, 1}, "127.0.0.1"},
    {{0, 0, 0, 0}, "0.0.0.0"},
    {{10, 20, 30, 4}, "10.20.30.4"},
    {{192, 168, 100, 9}, "192.168.100.9"},
    {{255, 255, 255, 255}, "255.255.255.255"},
};

TEST(DottedIPv4Test, WritesEachOctetInDecimalWithoutLeadingZeros) {
    for (const DottedCase& c : kDottedCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DottedIPv4(c.octets).View(), c.text);
    }
}

}  // namespace
