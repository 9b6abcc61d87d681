/*
 * Checks the text side of the readout: UTF-16 to UTF-8 conversion, the caption of each mark, which
 * marks a flag word turns on, and the lines FormatGaugeReadout's result yields in UTF-8.
 */
#include "companions/check/readout_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "readout/gauge_readout.h"
#include "telemetry/gauge_flags.h"

namespace {

TEST(Utf8, EncodesEveryCodeTheReadoutCanHold) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string utf8;
    };
    // Code points up to U+FFFF take one to three bytes, a surrogate pair becomes one four-byte
    // sequence, an embedded NUL is kept, and a surrogate without its partner becomes U+FFFD (EF BF
    // BD) while the characters around it still encode.
    const Case cases[] = {
        {"Ascii", u"Car: ABCD", "Car: ABCD"},
        {"Empty", u"", ""},
        {"Latin1FromACarByte", u"Car: \u00E9\u00FF", "Car: \xC3\xA9\xC3\xBF"},
        {"Ellipsis", u"\u2026", "\xE2\x80\xA6"},
        {"Nul", std::u16string(1, u'\0'), std::string(1, '\0')},
        {"SurrogatePair", u"\U0001F3CE", "\xF0\x9F\x8F\x8E"},
        {"LoneHighSurrogate", std::u16string{u'a', char16_t{0xD83C}, u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"LoneLowSurrogateAtEnd", std::u16string{u'a', char16_t{0xDFCE}}, "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(c.text), c.utf8) << c.name;
    }
}

TEST(MarkCaption, ComesFromTheWindowsTemplateForEveryMark) {
    std::set<std::u16string_view> captions;
    for (std::size_t i = 0; i < kReadoutMarkCount; ++i) {
        const std::u16string_view caption = MarkCaption(static_cast<ReadoutMark>(i));
        EXPECT_FALSE(caption.empty()) << "mark " << i;
        captions.insert(caption);
    }
    // As many distinct captions as marks shows that no two marks share one.
    EXPECT_EQ(captions.size(), kReadoutMarkCount);
    EXPECT_EQ(MarkCaption(ReadoutMark::Headlights), u"Headlights");
    EXPECT_EQ(MarkCaption(ReadoutMark::TractionControl), u"Traction control");
    EXPECT_EQ(MarkCaption(ReadoutMark::Bar), u"BAR");
}

TEST(MarksOn, ListsTheCaptionsOfTheMarksThatAreOnInTheWindowsOrder) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::vector<std::string> captions;
    };
    // 0x3C00 sets only bits with no mark; the output follows the fixed caption order, not the
    // order of the bits set, and 0xFFFF gives all twelve.
    const Case cases[] = {
        {"None", 0, {}},
        {"UnshownBitsOnly", 0x3C00, {}},
        {"ShiftHeadlightsKm",
         gauge_flags::kShiftLight | gauge_flags::kHeadlights | gauge_flags::kKilometres,
         {"Headlights", "Shift light", "KM"}},
        {"All",
         0xFFFF,
         {"Headlights", "Pit limiter", "Full beam", "Shift light", "Handbrake", "Traction control",
          "Signal left", "Signal right", "Red line", "Oil warning", "KM", "BAR"}},
    };
    for (const Case& c : cases) {
        GaugePacket packet;
        packet.Flags = c.flags;
        EXPECT_EQ(MarksOn(FormatGaugeReadout(packet)), c.captions) << c.name;
    }
}

TEST(ReadoutLines, AreTheFormattersTextsInUtf8) {
    GaugePacket packet;
    packet.Car = u"\u00C5b";
    packet.Speed = -2.5f;
    const GaugeReadout readout = FormatGaugeReadout(packet);
    const auto lines = ReadoutLines(readout);
    // The split literal keeps the 'b' from joining the \x85 escape as another hex digit.
    EXPECT_EQ(lines[static_cast<std::size_t>(ReadoutLine::Car)],
              "Car: \xC3\x85"
              "b");
    // Speed -2.5 shows as -9.000000 kmh, that is, times 3.6.
    EXPECT_EQ(lines[static_cast<std::size_t>(ReadoutLine::Speed)], "Speed: -9.000000 kmh");
    EXPECT_EQ(lines.front(), "Time: 0 ms");
    EXPECT_EQ(lines.back(), "Clutch: 0.000000 %");
}

}  // namespace
