// libFuzzer target: any bytes through DecodeGaugePacket and FormatGaugeReadout.
// A datagram of any length but 92 must yield nothing; a 92-byte one must yield the
// texts the C library writes for the same templates in the "C" locale, from the
// fields read straight out of the bytes, and the indicator marks of the flag bits.
// The process runs under a comma-decimal locale when one is installed, so that a
// formatter that followed the process locale would be caught too.
#include <array>
#include <bit>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "readout/gauge_readout.h"
#include "telemetry/gauge_packet.h"
#include "tests/support/c_locale_printf.h"

namespace {

static_assert(std::endian::native == std::endian::little, "fields are read in place");

// A field as the datagram lays it out.
template <typename T>
T FieldAt(const std::uint8_t* data, std::size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// The fields read straight out of the bytes, without the decoder under test.
GaugePacket FieldsOf(const std::uint8_t* data) {
    GaugePacket fields;
    fields.Time = FieldAt<std::int32_t>(data, 0);
    for (std::size_t i = 4; i < 8 && data[i] != 0; ++i) {
        fields.Car.push_back(data[i]);  // a byte above 0x7F is the one character U+0080..U+00FF
    }
    fields.Gear = data[10];
    fields.Speed = FieldAt<float>(data, 12);
    fields.RPM = FieldAt<float>(data, 16);
    fields.Turbo = FieldAt<float>(data, 20);
    fields.EngTemp = FieldAt<float>(data, 24);
    fields.Fuel = FieldAt<float>(data, 28);
    fields.OilPress = FieldAt<float>(data, 32);
    fields.Throttle = FieldAt<float>(data, 48);
    fields.Brake = FieldAt<float>(data, 52);
    fields.Clutch = FieldAt<float>(data, 56);
    return fields;
}

std::string Shown(const std::u16string& text) {
    std::string shown;
    for (const char16_t c : text) {
        shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return shown;
}

[[noreturn]] void Fail(const char* what, const std::u16string& actual,
                       const std::u16string& expected) {
    std::fprintf(stderr, "%s: got \"%s\", expected \"%s\"\n", what, Shown(actual).c_str(),
                 Shown(expected).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        std::setlocale(LC_ALL, "C");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto datagram = std::as_bytes(std::span(data, size));
    const std::optional<GaugePacket> packet = DecodeGaugePacket(datagram);
    if (size != kGaugePacketSize) {
        if (packet) {
            std::fprintf(stderr, "a datagram of %zu bytes was accepted\n", size);
            std::abort();
        }
        return 0;
    }
    if (!packet) {
        std::fputs("a 92-byte datagram was refused\n", stderr);
        std::abort();
    }
    const GaugeReadout readout = FormatGaugeReadout(*packet);

    std::array<std::u16string, kReadoutLineCount> expected;
    {
        const ScopedCLocale cLocale;  // the reference only; the readout ran in the process locale
        expected = PrintfReadoutTexts(FieldsOf(data));
    }
    for (std::size_t i = 0; i < kReadoutLineCount; ++i) {
        if (readout.Texts[i] != expected[i]) {
            Fail("text", readout.Texts[i], expected[i]);
        }
    }
    const auto flags = FieldAt<std::uint16_t>(data, 8);
    for (std::size_t i = 0; i < kReadoutMarkCount; ++i) {
        if (readout.Marks[i] != ((flags & kMarkFlags[i]) != 0)) {
            std::fprintf(stderr, "indicator %zu is wrong for flags 0x%04x\n", i, flags);
            std::abort();
        }
    }
    return 0;
}
