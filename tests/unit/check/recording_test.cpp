/*
 * Checks Recording, which writes kept datagrams to a capture file under a size limit: Start opens
 * or refuses the file, Keep adds each datagram, and Finish returns a summary and any error. Tests
 * cover the limit, IPv6 arrivals, replacing an existing file with --force and the start-up error
 * texts.
 */
#include "companions/check/recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Sizes as the tests count them: a 24-byte file header, and per datagram a 16-byte record header,
// 20 bytes of IPv4 header, 8 of UDP header and the 92-byte payload, 136 bytes in all.
constexpr std::size_t kFileHeader = 24;
constexpr std::size_t kRecord = 16 + 20 + 8 + 92;

std::string Contents(const fs::path& path) {
    std::string text(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

class RecordingTest : public testing::Test {
protected:
    static ReceivedDatagram Datagram() {
        return {
            {{127, 0, 0, 1}, 5000}, {{127, 0, 0, 1}, 40000}, 92, std::chrono::system_clock::now()};
    }

    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }

    // m_scratch is declared first so the folder exists before m_folder and m_path are built from
    // it.
    const TemporaryFolder m_scratch{"dashmere-check"};
    const fs::path m_folder = m_scratch.Path();
    const fs::path m_path = m_folder / "run.pcap";
    const std::vector<std::byte> m_payload = std::vector<std::byte>(92, std::byte{7});
};

TEST_F(RecordingTest, StopsAtTheLimitAndCountsWhatItLeftOut) {
    // Limit 24 + 3 × 136 + 10 = 442: three records make 432 bytes and a fourth would make 568, so
    // the last two are left out, yet Keep reports no error for them.
    auto started = Recording::Start(m_path.string(), false, kFileHeader + 3 * kRecord + 10);
    ASSERT_TRUE(std::holds_alternative<Recording>(started)) << std::get<std::string>(started);
    auto& recording = std::get<Recording>(started);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(recording.Keep(Datagram(), m_payload).has_value());
    }
    const auto [summary, error] = recording.Finish();
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(summary.datagrams, 3);
    EXPECT_EQ(summary.notRecorded, 2);
    EXPECT_EQ(summary.bytes, kFileHeader + 3 * kRecord);
    ASSERT_TRUE(summary.limitReached.has_value());
    EXPECT_EQ(*summary.limitReached, kFileHeader + 3 * kRecord + 10);
    EXPECT_EQ(fs::file_size(m_path), kFileHeader + 3 * kRecord);
}

TEST_F(RecordingTest, RecordsNothingThatCameOverIPv6) {
    auto started = Recording::Start(m_path.string(), false, 1 << 20);
    ASSERT_TRUE(std::holds_alternative<Recording>(started));
    auto& recording = std::get<Recording>(started);
    ReceivedDatagram overIPv6 = Datagram();
    overIPv6.sourceIPv6 = std::array<std::uint8_t, 16>{};
    // An IPv6 arrival is neither recorded nor counted as left out, and the file keeps just its
    // header.
    EXPECT_FALSE(recording.Keep(overIPv6, m_payload).has_value());
    const auto [summary, error] = recording.Finish();
    EXPECT_EQ(summary.datagrams, 0);
    EXPECT_EQ(summary.notRecorded, 0);
    EXPECT_FALSE(summary.leftAsItWas);  // a new file: an empty capture is what there is
    EXPECT_EQ(fs::file_size(m_path), kFileHeader);
}

// With --force, what is there stays until the end, and stays when nothing came; where
// nothing was, even an empty capture is put there.
TEST_F(RecordingTest, ReplacesOnlyWithSomethingRecorded) {
    struct Case {
        std::string name;
        bool existing;
        int datagrams;
        bool leftAsItWas;
        std::size_t size;
    };
    const Case cases[] = {
        {"ExistingNothingCame", true, 0, true, 5},
        {"ExistingTwoCame", true, 2, false, kFileHeader + 2 * kRecord},
        {"NewNothingCame", false, 0, false, kFileHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_path);
        if (c.existing) {
            std::ofstream(m_path, std::ios::binary) << "older";
        }
        auto started = Recording::Start(m_path.string(), true, 1 << 20);
        ASSERT_TRUE(std::holds_alternative<Recording>(started));
        auto& recording = std::get<Recording>(started);
        for (int i = 0; i < c.datagrams; ++i) {
            EXPECT_FALSE(recording.Keep(Datagram(), m_payload).has_value());
        }
        if (c.existing) {
            // Before Finish the existing file still reads older, even after datagrams were kept.
            EXPECT_EQ(Contents(m_path), "older");
        }
        const auto [summary, error] = recording.Finish();
        EXPECT_FALSE(error.has_value());
        EXPECT_EQ(summary.leftAsItWas, c.leftAsItWas);
        // Sizes: 5 for the untouched older, 24 + 2 × 136 = 296 for two records, 24 for a new empty
        // capture; one file in the folder means nothing else was left behind.
        EXPECT_EQ(fs::file_size(m_path), c.size);
        EXPECT_EQ(FilesInFolder(), 1u);
    }
}

TEST_F(RecordingTest, SaysWhyTheFileCannotBeHad) {
    std::ofstream(m_path, std::ios::binary) << "older";
    // Without --force an existing file refuses the start; with it, a missing folder gives the
    // system's error text.
    const auto refused = Recording::Start(m_path.string(), false, 1 << 20);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused),
              "'" + m_path.string() + "' exists; --force replaces it");
    const fs::path nowhere = m_folder / "missing" / "run.pcap";
    const auto failed = Recording::Start(nowhere.string(), true, 1 << 20);
    ASSERT_TRUE(std::holds_alternative<std::string>(failed));
    EXPECT_EQ(std::get<std::string>(failed),
              "cannot create '" + nowhere.string() + "': No such file or directory");
}

}  // namespace
