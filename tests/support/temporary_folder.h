#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A new folder of its own in the system's temporary folder, removed with all it holds
// when its owner goes: what a test writes there meets no other test's files, run
// beside it, and stays behind for none. A folder that cannot be made throws, which
// fails the test that wanted it.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "dashmere-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        m_path = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& Path() const { return m_path; }

    // Writes `text` to the file at `relative` in the folder, making the folders on
    // the way.
    void Write(const std::filesystem::path& relative, const std::string& text) const {
        std::filesystem::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary) << text;
    }

private:
    std::filesystem::path m_path;
};
