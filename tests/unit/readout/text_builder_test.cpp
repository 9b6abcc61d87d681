#include "readout/text_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A copy goes on from where the original stood, and the two no longer share anything.
TEST(TextBuilderTest, CopyIsIndependentOfItsOriginal) {
    TextBuilder original;
    original.Ascii("Gear: ");
    TextBuilder copy = original;
    copy.Integer(3);
    original.Integer(255);
    EXPECT_EQ(copy.Text(), u"Gear: 3");
    EXPECT_EQ(original.Text(), u"Gear: 255");
}

struct OverflowCase {
    const char* name;
    std::function<void(TextBuilder&)> append;
    std::u16string expectedTail;  // after the kCapacity - 4 characters of filler
};

// Four characters of room left: what fits is written, a number that does not fit
// is left out whole, never written in part.
TEST(TextBuilderTest, KeepsToItsCapacity) {
    const std::string filler(TextBuilder::kCapacity - 4, 'x');
    const OverflowCase cases[] = {
        {"control: integer that fits", [](TextBuilder& b) { b.Integer(-123); }, u"-123"},
        {"integer too long", [](TextBuilder& b) { b.Integer(-1234); }, u""},
        {"fixed too long", [](TextBuilder& b) { b.Fixed(1.0); }, u""},
        {"ascii cut short", [](TextBuilder& b) { b.Ascii(" BAR!"); }, u" BAR"},
        {"nothing after a full buffer", [](TextBuilder& b) { b.Ascii("abcd").Integer(7); },
         u"abcd"},
    };
    for (const OverflowCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextBuilder builder;
        builder.Ascii(filler);
        testCase.append(builder);
        EXPECT_EQ(builder.Text(),
                  std::u16string(filler.begin(), filler.end()) + testCase.expectedTail);
    }
}

}  // namespace
