/*
 * Checks RecordFile: appending pieces to a new file, refusing or replacing a file already there,
 * not following a link in the file's place, and reporting why creation failed; each test works in
 * its own mkdtemp folder removed afterwards.
 */
#include "companions/check/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The span views the string's own bytes, so the string must outlive it.
std::span<const std::byte> AsBytes(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::string Contents(const fs::path& path) {
    // The string is sized from the file first, then filled in one binary read.
    std::string text(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

class RecordFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dashmere-check-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern ends up naming the folder it made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path m_folder;
};

TEST_F(RecordFileTest, AppendsWholePieces) {
    const fs::path path = m_folder / "run.pcap";
    auto created = RecordFile::Create(path.string(), RecordFile::Existing::Refuse);
    ASSERT_TRUE(std::holds_alternative<RecordFile>(created));
    auto& file = std::get<RecordFile>(created);
    // An empty optional from Append means success; Size counts both pieces, 7 + 6 = 13 bytes.
    EXPECT_FALSE(file.Append(AsBytes("header.")).has_value());
    EXPECT_FALSE(file.Append(AsBytes("record")).has_value());
    EXPECT_EQ(file.Size(), 13u);
    EXPECT_EQ(Contents(path), "header.record");
}

TEST_F(RecordFileTest, LeavesAnExistingFileAloneUnlessToldToReplaceIt) {
    struct Case {
        const char* name;
        RecordFile::Existing existing;
        bool created;
        std::string contents;
    };
    const Case cases[] = {
        {"Refuse", RecordFile::Existing::Refuse, false, "earlier capture"},
        {"Replace", RecordFile::Existing::Replace, true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder / c.name;
        Write(path, "earlier capture");
        auto created = RecordFile::Create(path.string(), c.existing);
        // Refuse gives a CreateError marked exists and the old text stays; Replace truncates, and
        // the file ends as just new.
        ASSERT_EQ(std::holds_alternative<RecordFile>(created), c.created);
        if (auto* file = std::get_if<RecordFile>(&created)) {
            EXPECT_FALSE(file->Append(AsBytes("new")).has_value());
        } else {
            EXPECT_TRUE(std::get<RecordFile::CreateError>(created).exists);
        }
        EXPECT_EQ(Contents(path), c.contents);
    }
}

// A link put where the file is to be created must not lead the recording elsewhere.
TEST_F(RecordFileTest, DoesNotFollowALinkInTheFilesPlace) {
    const fs::path target = m_folder / "elsewhere";
    const fs::path path = m_folder / "run.pcap";
    // The link points at a file that does not exist yet; Create still treats the name as taken,
    // and the target is never made.
    fs::create_symlink(target, path);
    const auto created = RecordFile::Create(path.string(), RecordFile::Existing::Refuse);
    ASSERT_TRUE(std::holds_alternative<RecordFile::CreateError>(created));
    EXPECT_TRUE(std::get<RecordFile::CreateError>(created).exists);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(RecordFileTest, SaysWhyAFileCannotBeCreated) {
    const auto created = RecordFile::Create((m_folder / "no such folder" / "run.pcap").string(),
                                            RecordFile::Existing::Replace);
    ASSERT_TRUE(std::holds_alternative<RecordFile::CreateError>(created));
    const auto& error = std::get<RecordFile::CreateError>(created);
    // A missing parent folder is not an existing file: exists is false and the message is the
    // system's text for the error.
    EXPECT_FALSE(error.exists);
    EXPECT_EQ(error.message, "No such file or directory");
}

}  // namespace
