#include "companions/common/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::span<const std::byte> AsBytes(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::string Contents(const fs::path& path) {
    std::string text(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

class OutputFileTest : public testing::Test {
protected:
    void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    const TemporaryFolder m_scratch{"dashmere-output"};
    const fs::path m_folder = m_scratch.Path();
};

TEST_F(OutputFileTest, AppendsWholePieces) {
    const fs::path path = m_folder / "run.pcap";
    auto created = OutputFile::Create(path.string(), OutputFile::Existing::Refuse);
    ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
    auto& file = std::get<OutputFile>(created);
    EXPECT_FALSE(file.Append(AsBytes("header.")).has_value());
    EXPECT_FALSE(file.Append(AsBytes("record")).has_value());
    EXPECT_EQ(file.Size(), 13u);
    EXPECT_EQ(Contents(path), "header.record");
}

// Without Existing::Replace any name that is taken is refused, a link to nothing
// included, and nothing is made through it.
TEST_F(OutputFileTest, LeavesAnyTakenNameAloneUnlessToldToReplaceIt) {
    Write(m_folder / "kept", "earlier capture");
    fs::create_symlink(m_folder / "kept", m_folder / "link");
    fs::create_symlink(m_folder / "nothing", m_folder / "dangling");
    for (const char* name : {"kept", "link", "dangling"}) {
        SCOPED_TRACE(name);
        auto refused = OutputFile::Create((m_folder / name).string(), OutputFile::Existing::Refuse);
        ASSERT_TRUE(std::holds_alternative<OutputFile::CreateError>(refused));
        EXPECT_TRUE(std::get<OutputFile::CreateError>(refused).exists);
    }
    EXPECT_EQ(Contents(m_folder / "kept"), "earlier capture");
    EXPECT_FALSE(fs::exists(m_folder / "nothing"));
}

// A program that ends on a failure without settling its file leaves the old one.
TEST_F(OutputFileTest, AReplacementNeitherCommittedNorAbandonedIsTakenAway) {
    const fs::path path = m_folder / "rows.csv";
    Write(path, "earlier rows");
    {
        auto created = OutputFile::Create(path.string(), OutputFile::Existing::Replace);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        EXPECT_FALSE(std::get<OutputFile>(created).Append(AsBytes("partial")).has_value());
    }
    EXPECT_EQ(Contents(path), "earlier rows");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

// Replacing writes beside the file and renames at the end: until then, and when
// the new file is abandoned, the old one is whole; a link there is replaced itself.
TEST_F(OutputFileTest, ReplacesOnlyOnCommitAndNeverThroughALink) {
    struct Case {
        const char* name;
        bool link;    // the path is a link to a file elsewhere
        bool commit;  // else abandon
    };
    const Case cases[] = {
        {"FileCommitted", false, true},
        {"FileAbandoned", false, false},
        {"LinkCommitted", true, true},
        {"LinkAbandoned", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_folder / c.name;
        fs::create_directory(folder);
        const fs::path path = folder / "run.pcap";
        const fs::path target = m_folder / (std::string(c.name) + "-target");
        Write(c.link ? target : path, "earlier capture");
        if (c.link) {
            fs::create_symlink(target, path);
        }
        auto created = OutputFile::Create(path.string(), OutputFile::Existing::Replace);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        auto& file = std::get<OutputFile>(created);
        EXPECT_FALSE(file.Append(AsBytes("new")).has_value());
        EXPECT_EQ(Contents(path), "earlier capture");
        EXPECT_NE(file.WrittenPath(), path.string());
        EXPECT_EQ(fs::path(file.WrittenPath()).parent_path(), folder);
        if (c.commit) {
            EXPECT_FALSE(file.Commit().has_value());
            EXPECT_FALSE(fs::is_symlink(path));
            EXPECT_EQ(Contents(path), "new");
        } else {
            file.Abandon();
            EXPECT_EQ(fs::is_symlink(path), c.link);
            EXPECT_EQ(Contents(path), "earlier capture");
        }
        if (c.link) {
            EXPECT_EQ(Contents(target), "earlier capture");
        }
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A device, a pipe or a folder is no file to write, nor a link to one: it is
// refused at once, said as what it is, whether or not replacing was asked for (a
// rename would put a regular file where /dev/null was).
TEST_F(OutputFileTest, RefusesWhatIsNoFileSayingWhatItIs) {
    const fs::path pipe = m_folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = m_folder / "folder";
    fs::create_directory(folder);
    const fs::path deviceLink = m_folder / "null-link";
    fs::create_symlink("/dev/null", deviceLink);
    struct Case {
        std::string path;
        std::string notAFile;
    };
    const Case cases[] = {
        {pipe.string(), "a pipe"},           {"/dev/null", "a device"},
        {"/dev/full", "a device"},           {folder.string(), "a folder"},
        {folder.string() + "/", "a folder"}, {deviceLink.string(), "a link to a device"},
    };
    for (const Case& c : cases) {
        for (const auto existing : {OutputFile::Existing::Refuse, OutputFile::Existing::Replace}) {
            SCOPED_TRACE(c.path +
                         (existing == OutputFile::Existing::Refuse ? " refuse" : " replace"));
            const auto status = fs::symlink_status(c.path).type();
            const auto created = OutputFile::Create(c.path, existing);
            ASSERT_TRUE(std::holds_alternative<OutputFile::CreateError>(created));
            const auto& error = std::get<OutputFile::CreateError>(created);
            EXPECT_FALSE(error.exists);
            EXPECT_EQ(error.notAFile, c.notAFile);
            EXPECT_EQ(error.message, "it is " + c.notAFile + ", not a file: a file name is needed");
            EXPECT_EQ(fs::symlink_status(c.path).type(), status);
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 3);
    EXPECT_TRUE(fs::is_empty(folder));
}

// A replacement keeps the permissions of the file it replaces, not the umask's; a
// link replaced is a new file.
TEST_F(OutputFileTest, AReplacementKeepsThePermissionsOfTheFileItReplaces) {
    const mode_t mask = umask(022);
    for (const mode_t mode : {0600U, 0640U, 0604U, 0660U}) {
        SCOPED_TRACE(mode);
        const fs::path path = m_folder / "rows.csv";
        Write(path, "earlier rows");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        auto created = OutputFile::Create(path.string(), OutputFile::Existing::Replace);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        auto& file = std::get<OutputFile>(created);
        EXPECT_FALSE(file.Append(AsBytes("new rows")).has_value());
        EXPECT_FALSE(file.Commit().has_value());
        struct stat replaced = {};
        ASSERT_EQ(stat(path.c_str(), &replaced), 0);
        EXPECT_EQ(replaced.st_mode & 07777, mode);
        EXPECT_EQ(replaced.st_uid, getuid());
        EXPECT_EQ(Contents(path), "new rows");
    }
    const fs::path link = m_folder / "link.csv";
    fs::create_symlink(m_folder / "rows.csv", link);
    auto created = OutputFile::Create(link.string(), OutputFile::Existing::Replace);
    ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
    EXPECT_FALSE(std::get<OutputFile>(created).Commit().has_value());
    struct stat replaced = {};
    ASSERT_EQ(lstat(link.c_str(), &replaced), 0);
    EXPECT_TRUE(S_ISREG(replaced.st_mode));
    EXPECT_EQ(replaced.st_mode & 07777, 0644u);
    umask(mask);
}

// Abandoning takes away what the run made, a new file at the path too, so that
// the same command works again; a file put under its name since is left alone.
TEST_F(OutputFileTest, AbandoningTakesAwayOnlyWhatItMade) {
    const fs::path path = m_folder / "rows.csv";
    {
        auto created = OutputFile::Create(path.string(), OutputFile::Existing::Refuse);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        EXPECT_FALSE(std::get<OutputFile>(created).Append(AsBytes("partial")).has_value());
        std::get<OutputFile>(created).Abandon();
        EXPECT_FALSE(fs::exists(path));
    }
    {
        auto created = OutputFile::Create(path.string(), OutputFile::Existing::Refuse);
        ASSERT_TRUE(std::holds_alternative<OutputFile>(created));
        fs::rename(path, m_folder / "moved.csv");
        Write(path, "someone else's");
        // Going without being settled abandons it.
    }
    EXPECT_EQ(Contents(path), "someone else's");
    EXPECT_TRUE(fs::exists(m_folder / "moved.csv"));
}

TEST_F(OutputFileTest, SaysWhyAFileCannotBeCreated) {
    const auto created = OutputFile::Create((m_folder / "no such folder" / "run.pcap").string(),
                                            OutputFile::Existing::Replace);
    ASSERT_TRUE(std::holds_alternative<OutputFile::CreateError>(created));
    const auto& error = std::get<OutputFile::CreateError>(created);
    EXPECT_FALSE(error.exists);
    EXPECT_EQ(error.message, "No such file or directory");
}

}  // namespace
