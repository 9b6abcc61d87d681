/*
 * Tests OutputFile::Create with its Write and Finish calls, inside a fresh folder that mkdtemp
 * makes for each test and TearDown removes. Without replace, a name that is already taken is
 * refused with CreateError.exists and left untouched, even when it is a dangling or live symbolic
 * link. With replace, the new bytes take the name only at Finish, and the name becomes a regular
 * file instead of following a link. Dropping the object before Finish leaves the old file and no
 * extra entry. Write and Finish return false when they succeed.
 */
#include "companions/decode/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable; a private folder
        // keeps the entry counts exact.
        std::string pattern = (fs::temp_directory_path() / "dashmere-output-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    // remove_all also deletes links and any file a test leaves behind.
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const char* name) const { return (m_folder / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // fs::file_size follows links and throws for a path that is missing, so every Read also
        // requires the file to exist.
        std::string text(fs::file_size(path), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts the folder's entries, which shows that no temporary file was left beside the named
    // ones.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }

    fs::path m_folder;
};

TEST_F(OutputFileTest, CreatesANewFile) {
    auto created = OutputFile::Create(Path("rows.csv"), false);
    ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
    auto& file = std::get<OutputFile>(created);
    // A false result from Write or Finish means the call did not fail.
    EXPECT_FALSE(file.Write("a,b\r\n"));
    EXPECT_FALSE(file.Write("1,2\r\n"));
    EXPECT_FALSE(file.Finish());
    EXPECT_EQ(Read(Path("rows.csv")), "a,b\r\n1,2\r\n");
}

TEST_F(OutputFileTest, WithoutReplaceAnyTakenNameIsRefusedAndLeftAlone) {
    Write(Path("kept"), "kept");
    // "target" is never created, so the link dangles; the last check proves Create wrote nothing
    // through it.
    fs::create_symlink(Path("target"), Path("dangling"));
    fs::create_symlink(Path("kept"), Path("link"));
    for (const char* name : {"kept", "dangling", "link"}) {
        SCOPED_TRACE(name);
        auto created = OutputFile::Create(Path(name), false);
        ASSERT_TRUE(std::holds_alternative<OutputFile::CreateError>(created));
        EXPECT_TRUE(std::get<OutputFile::CreateError>(created).exists);
    }
    EXPECT_EQ(Read(Path("kept")), "kept");
    EXPECT_FALSE(fs::exists(Path("target")));  // nothing made through the dangling link
}

TEST_F(OutputFileTest, ReplaceSwapsTheFileAtTheEndAndFollowsNoLink) {
    Write(Path("old"), "old rows");
    Write(Path("elsewhere"), "not ours");
    fs::create_symlink(Path("elsewhere"), Path("link"));
    for (const char* name : {"old", "link"}) {
        SCOPED_TRACE(name);
        auto created = OutputFile::Create(Path(name), true);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        auto& file = std::get<OutputFile>(created);
        EXPECT_FALSE(file.Write("new rows"));
        // Before Finish, the name still holds the old content; for "link" the read follows the
        // link to "elsewhere".
        EXPECT_NE(Read(Path(name)), "new rows");  // the old one stays whole until the end
        EXPECT_FALSE(file.Finish());
        EXPECT_EQ(Read(Path(name)), "new rows");
        // After Finish the link has been replaced rather than followed, which is why "elsewhere"
        // keeps its text below.
        EXPECT_FALSE(fs::is_symlink(Path(name)));
    }
    EXPECT_EQ(Read(Path("elsewhere")), "not ours");
    EXPECT_EQ(Entries(), 3U);  // old, link, elsewhere: no file left beside them
}

// The object is destroyed at the closing brace without Finish, and the partial bytes must
// disappear along with it.
TEST_F(OutputFileTest, AnUnfinishedReplacementLeavesTheOldFile) {
    Write(Path("old"), "old rows");
    {
        auto created = OutputFile::Create(Path("old"), true);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        EXPECT_FALSE(std::get<OutputFile>(created).Write("partial"));
    }
    EXPECT_EQ(Read(Path("old")), "old rows");
    EXPECT_EQ(Entries(), 1U);
}

TEST_F(OutputFileTest, AFolderIsNoFile) {
    fs::create_directory(Path("folder"));
    // A folder is refused in both modes and survives as a folder.
    for (const bool replace : {false, true}) {
        EXPECT_TRUE(std::holds_alternative<OutputFile::CreateError>(
            OutputFile::Create(Path("folder"), replace)));
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

}  // namespace
