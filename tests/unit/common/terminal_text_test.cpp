/*
 * Checks that EscapeControls writes each control byte, DEL and the UTF-8 form of a C1 control as a
 * \xNN escape. Printable text, other UTF-8 sequences and a cut lead byte are passed through
 * unchanged.
 */
#include "companions/common/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeControls, WritesOutEveryControlCharacterAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"\x1b[8mhidden", "\\x1b[8mhidden"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"\x7f", "\\x7f"},
        {"\xC2\x9B"
         "2J",
         "\\x9b2J"},                               // C1 CSI, as UTF-8
        {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},  // no-break space and é stay
        {"\xC2", "\xC2"},                          // a cut sequence is left alone
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // €
    };
    for (const Case& c : cases) {
        // The trace shows the escaped expectation, so a failing case prints without sending
        // control bytes to the terminal.
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(EscapeControls(c.text), c.shown);
    }
}

}  // namespace
