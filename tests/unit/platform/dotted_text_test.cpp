/*
 * Checks that WriteDottedText writes four octets as dotted decimal into a UTF-16 string. The first
 * test uses fixed cases and a string already holding other text. The second test compares every
 * combination of thirteen edge values, 13^4 = 28561 addresses, with the C library's inet_ntop.
 */
#include "platform/common/dotted_text.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct DottedCase {
    std::array<std::uint8_t, 4> octets;
    const char16_t* text;
};

TEST(DottedText, WritesEachOctetInDecimal) {
    const DottedCase cases[] = {
        {{0, 0, 0, 0}, u"0.0.0.0"},
        {{127, 0, 0, 1}, u"127.0.0.1"},
        {{255, 255, 255, 255}, u"255.255.255.255"},
        {{10, 20, 3, 104}, u"10.20.3.104"},
        {{192, 168, 100, 9}, u"192.168.100.9"},
    };
    for (const DottedCase& c : cases) {
        // The string starts with other text, so the test shows the call replaces the contents and
        // does not append to them.
        std::u16string text = u"left over from an earlier sender";
        WriteDottedText(c.octets, text);
        EXPECT_EQ(text, c.text);
    }
}

// Every octet's number of digits and every digit's edge, against the C library.
TEST(DottedText, AgreesWithTheSystemsText) {
    const std::uint8_t edges[] = {0, 1, 9, 10, 11, 99, 100, 101, 109, 110, 199, 200, 255};
    std::u16string text;
    for (const std::uint8_t a : edges) {
        for (const std::uint8_t b : edges) {
            for (const std::uint8_t c : edges) {
                for (const std::uint8_t d : edges) {
                    const std::array<std::uint8_t, 4> octets = {a, b, c, d};
                    in_addr address{};
                    // The octets are copied in order, so the first octet is also the first in the
                    // address inet_ntop formats.
                    std::memcpy(&address, octets.data(), sizeof address);
                    char expected[INET_ADDRSTRLEN] = {};
                    ASSERT_NE(inet_ntop(AF_INET, &address, expected, sizeof expected), nullptr);
                    WriteDottedText(octets, text);
                    // inet_ntop writes ASCII, so each char is widened into a char16_t; ASSERT
                    // stops at the first mismatch rather than reporting thousands.
                    ASSERT_EQ(text, std::u16string(expected, expected + std::strlen(expected)));
                }
            }
        }
    }
}

}  // namespace
