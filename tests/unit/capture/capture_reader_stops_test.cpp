// How reading a capture stops: where a pcap file is damaged or cut, a read that
// fails part-way, and each datagram handed out as soon as its record is read.
#include "companions/capture/capture_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "tests/unit/capture/capture_builder.h"
#include "tests/unit/capture/read_back.h"

namespace {

using namespace capture_builder;

constexpr auto kLittle = std::endian::little;

TEST(CaptureReader, NamesTheOffsetOfDamageAndOfACutRecordInAPcapFile) {
    const Bytes good = PcapBuilder().Add(Packet({})).bytes();  // 24 + 16 + 37 bytes
    const auto changed = [&good](std::size_t offset, std::initializer_list<int> values) {
        return Changed(good, offset, values);
    };
    Bytes extraBytes = good;
    extraBytes.resize(good.size() + 15);
    const Bytes two = PcapBuilder().Add(Packet({})).Add(Packet({})).bytes();
    const Bytes nanosecondFile = PcapBuilder({kLittle, true, 101}).Add(Packet({})).bytes();

    const ProblemCase cases[] = {
        // The file's header: nothing is read.
        {"an empty file", {}, CaptureEnd::Damaged, 0, "only 0 bytes"},
        {"shorter than a magic number", Cut(good, 3), CaptureEnd::Damaged, 0, "only 3 bytes"},
        {"an unknown magic number", changed(0, {0x7F, 'E', 'L', 'F'}), CaptureEnd::Damaged, 0,
         "magic"},
        {"a file header cut short", Cut(good, 20), CaptureEnd::Damaged, 20, "20 of 24"},
        {"an unknown version", changed(4, {1, 0}), CaptureEnd::Damaged, 4, "version 1"},
        // A record that contradicts the format.
        {"a huge record length", changed(24 + 8, {0xFF, 0xFF, 0xFF, 0xFF}), CaptureEnd::Damaged,
         24 + 8, "4294967295"},
        {"microseconds of a whole second", changed(24 + 4, {0x40, 0x42, 0x0F, 0}),
         CaptureEnd::Damaged, 24 + 4, "fraction 1000000 is not below 1000000"},
        {"a fraction field of all ones", changed(24 + 4, {0xFF, 0xFF, 0xFF, 0xFF}),
         CaptureEnd::Damaged, 24 + 4, "4294967295"},
        {"nanoseconds of a whole second",
         [&nanosecondFile] {
             Bytes bytes = nanosecondFile;
             const std::byte billion[] = {std::byte{0x00}, std::byte{0xCA}, std::byte{0x9A},
                                          std::byte{0x3B}};
             std::copy(std::begin(billion), std::end(billion), bytes.begin() + 28);
             return bytes;
         }(),
         CaptureEnd::Damaged, 24 + 4, "not below 1000000000"},
        {"damage after a whole record",
         [&two, &good] {
             Bytes bytes = two;
             std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(good.size() + 8), 4,
                         std::byte{0xFF});
             return bytes;
         }(),
         CaptureEnd::Damaged, good.size() + 8, "claims 4294967295 bytes", 1},
        // A recording cut short: the records before are read whole.
        {"a record header cut short", Cut(good, 24 + 15), CaptureEnd::CutRecord, 24, "15 of 16"},
        {"a record cut short", Cut(good, good.size() - 1), CaptureEnd::CutRecord, 24,
         "claims 37 bytes, but only 36 follow"},
        {"trailing bytes short of a record header", extraBytes, CaptureEnd::CutRecord, good.size(),
         "15 of 16", 1},
        {"the second record cut short", Cut(two, two.size() - 1), CaptureEnd::CutRecord,
         good.size(), "but only 36", 1},
    };
    ExpectProblems(cases);

    // A link type not read here is not damage: its packets are skipped, as in pcapng.
    const ReadBack otherLink = ReadAll(changed(20, {105, 0, 0, 0}));
    ExpectComplete(otherLink);
    EXPECT_TRUE(otherLink.datagrams.empty());
    EXPECT_EQ(otherLink.skipped.otherLinkType, 1);
    EXPECT_EQ(otherLink.skipped.Total(), 1);
}

// Hands out a capture's bytes one record at a time, as a pipe from a recording in
// progress does, counting how many it has handed out; then fails as a disk does
// (EIO), or ends.
class RecordByRecord : public std::streambuf {
public:
    RecordByRecord(Bytes header, Bytes record, int records, bool failAtEnd)
        : m_header(std::move(header)),
          m_record(std::move(record)),
          m_records(records),
          m_failAtEnd(failAtEnd) {}

    int Handed() const { return m_handed; }

protected:
    int_type underflow() override {
        const Bytes* next = nullptr;
        if (!m_headerHanded) {
            m_headerHanded = true;
            next = &m_header;
        } else if (m_handed < m_records) {
            ++m_handed;
            next = &m_record;
        } else if (m_failAtEnd) {
            errno = EIO;
            throw std::runtime_error("the disk failed");
        } else {
            return traits_type::eof();
        }
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(next->data()));
        setg(begin, begin, begin + next->size());
        return traits_type::to_int_type(*begin);
    }

private:
    Bytes m_header;
    Bytes m_record;
    int m_records;
    bool m_failAtEnd;
    bool m_headerHanded = false;
    int m_handed = 0;
};

// The record of one datagram, without a file header.
Bytes OneRecord() {
    const Bytes file = PcapBuilder().Add(Packet({})).bytes();
    return Bytes(file.begin() + 24, file.end());
}

TEST(CaptureReader, YieldsEachDatagramOnceItsRecordIsRead) {
    const Bytes header = PcapBuilder().bytes();
    const Bytes record = OneRecord();
    RecordByRecord records(header, record, 1'000'000, false);
    std::istream in(&records);
    CaptureReader reader(in, kPort);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(reader.Next().has_value());
        EXPECT_EQ(records.Handed(), i);
    }
}

TEST(CaptureReader, SaysWhereAndWhyReadingFailed) {
    const Bytes header = PcapBuilder().bytes();
    const Bytes record = OneRecord();
    RecordByRecord records(header, record, 2, true);
    std::istream in(&records);
    const ReadBack read = ReadFrom(in);
    EXPECT_EQ(read.datagrams.size(), 2u);
    EXPECT_EQ(read.end, CaptureEnd::Unreadable);
    ASSERT_TRUE(read.problem.has_value());
    const std::uint64_t offset = header.size() + 2 * record.size();
    EXPECT_EQ(read.problem->offset, offset);
    EXPECT_EQ(read.problem->message,
              "at byte " + std::to_string(offset) + ": reading failed: " + std::strerror(EIO));

    // A directory opens as a file on some systems and fails as it is read.
    std::ifstream directory(testing::TempDir(), std::ios::binary);
    const ReadBack fromDirectory = ReadFrom(directory);
    EXPECT_TRUE(fromDirectory.end == CaptureEnd::Unreadable ||
                fromDirectory.end == CaptureEnd::Damaged);
    ASSERT_TRUE(fromDirectory.problem.has_value());
    EXPECT_TRUE(fromDirectory.problem->message.starts_with("at byte 0: "))
        << fromDirectory.problem->message;
}

}  // namespace
