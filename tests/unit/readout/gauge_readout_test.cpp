/*
 * Checks FormatGaugeReadout, which turns a GaugePacket into one text per ReadoutLine and a checked
 * state per ReadoutMark, taken from the bits of Flags. Fixed tables pin down the text templates
 * and the bit of each mark. A randomised test then decodes 20000 random datagrams and compares
 * every text with PrintfReadoutTexts run under the "C" locale. The custom main sets the process
 * locale from --locale=, so the same expectations, with '.' as decimal point, also run under a
 * comma locale.
 */
#include "readout/gauge_readout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "tests/support/c_locale_printf.h"

namespace {

// The process locale the suite runs under, from --locale=NAME (default "C").
std::string g_locale = "C";

// The baseline that every text case changes one field of; "empty car keeps its space" relies on
// its Car being empty.
GaugePacket Zero() {
    return GaugePacket{};
}

struct TextCase {
    const char* name;
    GaugePacket packet;
    ReadoutLine line;
    std::u16string_view expected;
};

// A captureless lambda converts to this function pointer, which lets the case table be built as a
// plain const array.
GaugePacket With(void (*change)(GaugePacket&)) {
    GaugePacket packet = Zero();
    change(packet);
    return packet;
}

// Worked values: speed is scaled by 3.6, so 10 gives 36 and -2.5 gives -9. Fuel and the pedals are
// scaled by 100, so 0.5 gives 50. Each is printed with six decimals and no exponent, so 3.0e38F is
// written out in full as its exact float value. The float 0.1F lies slightly above 0.1, and scaled
// it still prints as 10.000000. denorm_min rounds to 0.000000, while -0.0 and -NaN keep their
// minus sign.
const TextCase kTextCases[] = {
    {"control: zero time", Zero(), ReadoutLine::Time, u"Time: 0 ms"},
    {"time 250", With([](GaugePacket& p) { p.Time = 250; }), ReadoutLine::Time, u"Time: 250 ms"},
    {"time all ones", With([](GaugePacket& p) { p.Time = -1; }), ReadoutLine::Time, u"Time: -1 ms"},
    {"four-character car", With([](GaugePacket& p) { p.Car = u"ABCD"; }), ReadoutLine::Car,
     u"Car: ABCD"},
    {"empty car keeps its space", Zero(), ReadoutLine::Car, u"Car: "},
    {"Latin-1 car character", With([](GaugePacket& p) { p.Car = u"\u00E9t\u00E9"; }),
     ReadoutLine::Car, u"Car: \u00E9t\u00E9"},
    {"markup in the car name is just text", With([](GaugePacket& p) { p.Car = u"<b>"; }),
     ReadoutLine::Car, u"Car: <b>"},
    {"gear 0", Zero(), ReadoutLine::Gear, u"Gear: 0"},
    {"gear 255", With([](GaugePacket& p) { p.Gear = 255; }), ReadoutLine::Gear, u"Gear: 255"},
    {"speed converted to km/h", With([](GaugePacket& p) { p.Speed = 10.0F; }), ReadoutLine::Speed,
     u"Speed: 36.000000 kmh"},
    {"negative speed", With([](GaugePacket& p) { p.Speed = -2.5F; }), ReadoutLine::Speed,
     u"Speed: -9.000000 kmh"},
    {"rpm with a fraction", With([](GaugePacket& p) { p.RPM = 850.5F; }), ReadoutLine::Rpm,
     u"RPM: 850.500000"},
    {"huge rpm written out in full", With([](GaugePacket& p) { p.RPM = 3.0e38F; }),
     ReadoutLine::Rpm, u"RPM: 300000000549775575777803994281145270272.000000"},
    {"turbo vacuum", With([](GaugePacket& p) { p.Turbo = -0.953125F; }), ReadoutLine::Turbo,
     u"Turbo: -0.953125 BAR"},
    {"fuel as a percentage, one sign", With([](GaugePacket& p) { p.Fuel = 0.5F; }),
     ReadoutLine::Fuel, u"Fuel: 50.000000 %"},
    {"fuel unclamped", With([](GaugePacket& p) { p.Fuel = 1.5F; }), ReadoutLine::Fuel,
     u"Fuel: 150.000000 %"},
    {"engine below zero", With([](GaugePacket& p) { p.EngTemp = -5.25F; }),
     ReadoutLine::EngineTemperature, u"Engine: -5.250000 C"},
    {"oil pressure", With([](GaugePacket& p) { p.OilPress = 10.5F; }), ReadoutLine::OilPressure,
     u"Oil: 10.500000 BAR"},
    {"throttle", With([](GaugePacket& p) { p.Throttle = 1.0F; }), ReadoutLine::Throttle,
     u"Throttle: 100.000000 %"},
    {"brake", With([](GaugePacket& p) { p.Brake = 0.25F; }), ReadoutLine::Brake,
     u"Brake: 25.000000 %"},
    {"clutch scaled in double precision", With([](GaugePacket& p) { p.Clutch = 0.1F; }),
     ReadoutLine::Clutch, u"Clutch: 10.000000 %"},
    {"smallest subnormal rounds to zero",
     With([](GaugePacket& p) { p.RPM = std::numeric_limits<float>::denorm_min(); }),
     ReadoutLine::Rpm, u"RPM: 0.000000"},
    {"negative zero keeps its sign", With([](GaugePacket& p) { p.Turbo = -0.0F; }),
     ReadoutLine::Turbo, u"Turbo: -0.000000 BAR"},
    {"not a number",
     With([](GaugePacket& p) { p.Speed = std::numeric_limits<float>::quiet_NaN(); }),
     ReadoutLine::Speed, u"Speed: nan kmh"},
    {"negative not a number",
     With([](GaugePacket& p) { p.Fuel = -std::numeric_limits<float>::quiet_NaN(); }),
     ReadoutLine::Fuel, u"Fuel: -nan %"},
    {"infinity", With([](GaugePacket& p) { p.Brake = std::numeric_limits<float>::infinity(); }),
     ReadoutLine::Brake, u"Brake: inf %"},
    {"negative infinity",
     With([](GaugePacket& p) { p.OilPress = -std::numeric_limits<float>::infinity(); }),
     ReadoutLine::OilPressure, u"Oil: -inf BAR"},
};

// Guards the locale run: under a comma locale the C library itself must write a
// comma, or the run would prove nothing.
TEST(FormatGaugeReadoutTest, RunsUnderTheRequestedLocale) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    // snprintf takes its decimal point from the process locale, so any locale other than "C"
    // passed with --locale must use a comma for this guard to pass.
    EXPECT_STREQ(buffer, g_locale == "C" ? "0.5" : "0,5") << "process locale " << g_locale;
}

TEST(FormatGaugeReadoutTest, TextsFollowTheirTemplates) {
    for (const TextCase& testCase : kTextCases) {
        // All cases run inside one test, and the trace names the failing row.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FormatGaugeReadout(testCase.packet).Text(testCase.line), testCase.expected);
    }
}

// The bit of Flags behind each mark, written out here rather than taken from the
// code's own table.
struct MarkBit {
    ReadoutMark mark;
    std::uint16_t mask;
};
// Bits 10 to 13 (0x0400 to 0x2000) have no mark, which the "unshown bits" case relies on.
constexpr MarkBit kMarkBits[] = {
    {ReadoutMark::Headlights, 0x0020}, {ReadoutMark::PitLimiter, 0x0008},
    {ReadoutMark::FullBeam, 0x0002},   {ReadoutMark::ShiftLight, 0x0001},
    {ReadoutMark::Handbrake, 0x0004},  {ReadoutMark::TractionControl, 0x0010},
    {ReadoutMark::SignalLeft, 0x0040}, {ReadoutMark::SignalRight, 0x0080},
    {ReadoutMark::RedLine, 0x0100},    {ReadoutMark::OilWarning, 0x0200},
    {ReadoutMark::Kilometres, 0x4000}, {ReadoutMark::Bar, 0x8000},
};

struct FlagsCase {
    const char* name;
    std::uint16_t flags;
    std::vector<ReadoutMark> checked;  // every other mark is unchecked
};

// Worked: 0x4021 is 0x4000, 0x0020 and 0x0001, that is Kilometres, Headlights and ShiftLight.
// 0x00CC is 0x80, 0x40, 0x08 and 0x04, the two signals, the pit limiter and the handbrake.
const FlagsCase kFlagsCases[] = {
    {"no bits", 0x0000, {}},
    {"shift light, headlights, KM",
     0x4021,
     {ReadoutMark::ShiftLight, ReadoutMark::Headlights, ReadoutMark::Kilometres}},
    {"unshown bits 10-13 check nothing", 0x3C00, {}},
    {"every bit",
     0xFFFF,
     {ReadoutMark::Headlights, ReadoutMark::PitLimiter, ReadoutMark::FullBeam,
      ReadoutMark::ShiftLight, ReadoutMark::Handbrake, ReadoutMark::TractionControl,
      ReadoutMark::SignalLeft, ReadoutMark::SignalRight, ReadoutMark::RedLine,
      ReadoutMark::OilWarning, ReadoutMark::Kilometres, ReadoutMark::Bar}},
    {"pit limiter, handbrake, signals",
     0x00CC,
     {ReadoutMark::PitLimiter, ReadoutMark::Handbrake, ReadoutMark::SignalLeft,
      ReadoutMark::SignalRight}},
    {"red line, oil warning, BAR",
     0x8300,
     {ReadoutMark::RedLine, ReadoutMark::OilWarning, ReadoutMark::Bar}},
    {"full beam, traction control", 0x0012, {ReadoutMark::FullBeam, ReadoutMark::TractionControl}},
};

TEST(FormatGaugeReadoutTest, IndicatorsFollowTheirBits) {
    for (const FlagsCase& testCase : kFlagsCases) {
        SCOPED_TRACE(testCase.name);
        GaugePacket packet;
        packet.Flags = testCase.flags;
        const GaugeReadout readout = FormatGaugeReadout(packet);
        // Casting each index below kReadoutMarkCount assumes that the ReadoutMark values run from
        // 0 with no gaps. Every mark is checked, so a stray set mark fails as surely as a missing
        // one.
        for (std::size_t i = 0; i < kReadoutMarkCount; ++i) {
            const auto mark = static_cast<ReadoutMark>(i);
            const bool checked = std::find(testCase.checked.begin(), testCase.checked.end(),
                                           mark) != testCase.checked.end();
            EXPECT_EQ(readout.Mark(mark), checked) << "mark " << i;
        }
    }
}

// The C library's texts in "C"; only the reference switches locale, the readout
// runs in the process locale.
std::array<std::u16string, kReadoutLineCount> ReferenceTexts(const GaugePacket& packet) {
    const ScopedCLocale cLocale;
    // The reference texts are built while cLocale is in scope, and the readout under test is built
    // outside it, in the process locale.
    return PrintfReadoutTexts(packet);
}

// Random bit patterns for every field, NaNs, infinities and subnormals included,
// held against the C library's own formatting of the same templates in "C".
TEST(FormatGaugeReadoutTest, TextsEqualTheCLibrarysForRandomDatagrams) {
    // A fixed seed makes every run draw the same datagrams, so a reported iteration number can be
    // replayed.
    std::mt19937 random(20261216);
    std::array<std::byte, kGaugePacketSize> datagram;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        for (auto& byte : datagram) {
            // mt19937 yields 32-bit values; the low 8 bits fill one byte.
            byte = static_cast<std::byte>(random() & 0xFF);
        }
        const std::optional<GaugePacket> packet = DecodeGaugePacket(datagram);
        // Every 92-byte pattern, including NaN, infinity and subnormal bits in each float, must
        // decode.
        ASSERT_TRUE(packet.has_value());
        const GaugeReadout readout = FormatGaugeReadout(*packet);

        const auto expected = ReferenceTexts(*packet);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // ASSERT stops at the first mismatch rather than reporting thousands of them.
            ASSERT_EQ(readout.Texts[i], expected[i]) << "iteration " << iteration;
        }
        for (const MarkBit& bit : kMarkBits) {
            // The expected mark comes from Flags and the test's own masks, independent of the
            // readout's table.
            ASSERT_EQ(readout.Mark(bit.mark), (packet->Flags & bit.mask) != 0)
                << "iteration " << iteration << ", mask " << bit.mask;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view kLocaleOption = "--locale=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kLocaleOption)) {
            g_locale = argument.substr(kLocaleOption.size());
        }
    }
    // setlocale returns null for a locale that is not installed, and the run then stops with a
    // message instead of running under an unintended locale.
    if (std::setlocale(LC_ALL, g_locale.c_str()) == nullptr) {
        std::fprintf(stderr, "locale %s is not installed (scripts/setup generates it)\n",
                     g_locale.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
