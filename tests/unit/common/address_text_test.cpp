/*
 * Tests the address writers. IPv4Text gives the four octets in decimal, joined by dots. IPv6Text
 * writes eight lowercase hexadecimal groups without leading zeros and puts "::" in place of the
 * longest run of two or more zero groups.
 */
#include "companions/common/address_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IPv4Text, WritesTheFourOctetsInOrder) {
    EXPECT_EQ(IPv4Text({192, 168, 1, 5}), "192.168.1.5");
    EXPECT_EQ(IPv4Text({0, 0, 0, 0}), "0.0.0.0");
    EXPECT_EQ(IPv4Text({255, 255, 255, 255}), "255.255.255.255");
}

TEST(IPv6Text, ShortensTheLongestRunOfZeroGroups) {
    struct Case {
        std::array<std::uint8_t, 16> address;
        std::string text;
    };
    // Each group pairs two bytes, so 0x02 and 0x1a make group 21a. In 1::2:3:0:0 the run of three
    // zero groups after 1 is cut, while the trailing two stay.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{}, "::"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, "2001:db8::5"},
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1a, 0x2b, 0xff, 0xfe, 0x3c, 0x4d, 0x5e},
         "fe80::21a:2bff:fe3c:4d5e"},
        // A single zero group stays; of two runs the longer one goes.
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8:0:1::1"},
        {{0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0}, "1::2:3:0:0"},
        {{0, 1, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0}, "1:0:0:2:3::"},
        {{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001::1:0:0:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IPv6Text(c.address), c.text);
    }
}

}  // namespace
