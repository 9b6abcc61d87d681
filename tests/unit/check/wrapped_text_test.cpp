/*
 * Tests WrapLines, which breaks each line of a text at spaces so that no piece passes the width in
 * columns wherever a space allows it. Each continuation starts at the indent of the line's leading
 * spaces or list number, and a word wider than the width or a backquoted span stays whole.
 * WrapLine wraps a single line with a given continuation column and never breaks before that
 * column.
 */
#include "companions/check/wrapped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WrapLines, BreaksAtSpacesWithinTheWidthAndIndentsAsTheLineStarts) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t width;
        std::string wrapped;
    };
    const Case cases[] = {
        {"Fits", "a short line\n", 20, "a short line\n"},
        {"ExactlyTheWidth", "abcd efgh\n", 9, "abcd efgh\n"},
        {"OneColumnOver", "abcd efghi\n", 9, "abcd\nefghi\n"},
        {"SeveralBreaks", "one two three four five six\n", 10, "one two\nthree four\nfive six\n"},
        {"LeadingSpacesKept", "   one two three\n", 10, "   one two\n   three\n"},
        {"ListNumberHangs", "2. one two three four\n", 13, "2. one two\n   three four\n"},
        {"WordWiderThanTheLine", "a abcdefghijkl b\n", 6, "a\nabcdefghijkl\nb\n"},
        {"NoSpaceAtAll", "abcdefghijkl\n", 6, "abcdefghijkl\n"},
        {"CommandInBackquotesStaysWhole", "run `a b c d` now\n", 8, "run\n`a b c d`\nnow\n"},
        {"EachLineOnItsOwn", "aa bb\ncc dd\n", 3, "aa\nbb\ncc\ndd\n"},
        {"NoLineEndKeptSo", "aa bb", 3, "aa\nbb"},
        {"RunOfSpacesAtABreak", "aa    bb\n", 4, "aa\nbb\n"},
        // Columns, not bytes: "é" is two bytes and one column.
        {"Utf8", "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\n", 6,
         "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapLines(c.text, c.width), c.wrapped);
    }
}

// A table row: its continuation goes to the column given, and no break falls in the
// aligned columns before it.
TEST(WrapLine, HangsAtTheColumnGivenAndKeepsTheColumnsBeforeIt) {
    // "ab  cd  ef gh" is exactly 13 columns, so only "ij" moves to the next line, indented to
    // column 8.
    EXPECT_EQ(WrapLine("ab  cd  ef gh ij", 8, 13), "ab  cd  ef gh\n        ij\n");
    // Spaces only occur before column 8, where no break may fall, so the line stays whole at 16
    // columns although the width is 10.
    EXPECT_EQ(WrapLine("ab  cd  efghijkl", 8, 10), "ab  cd  efghijkl\n");
}

}  // namespace
