// The selection rules, as fontconfig itself applies them to folders of real fonts:
// exactly the kept faces are left, whatever else shares their folders or names.
#include "platform/qt/font_selection_rules.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// A real font on the system. Every test face is a hard link to one copy of it, and the fixture
// skips its tests when the font is missing.
const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigRelease>;

// Lists each face in the configuration's system set by file and face index, each marked not kept;
// the caller decides which faces to keep.
std::vector<InstalledFace> Faces(FcConfig* config) {
    std::vector<InstalledFace> faces;
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        faces.push_back({reinterpret_cast<const char*>(file), index, false});
    }
    return faces;
}

class FontSelectionRulesTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kFont)) {
            GTEST_SKIP() << "no " << kFont;
        }
    }

    // The font, under `name` in the fixture's folder (hard links, past the first).
    void Install(const std::string& name) {
        const fs::path path = m_root / "fonts" / name;
        fs::create_directories(path.parent_path());
        // The first install copies the font once to first.ttf, outside the scanned folder. Every
        // name, the first included, is then a hard link to that copy, so all faces have the same
        // contents and differ only by path.
        const fs::path first = m_root / "first.ttf";
        if (!fs::exists(first)) {
            fs::copy_file(kFont, first);
        }
        fs::create_hard_link(first, path);
    }

    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void; the configuration is returned even if loading failed.
    Config Load() const {
        Config config(FcConfigCreate());
        // Only the fixture's fonts folder is scanned, and the cache is kept under the fixture, so
        // no system fonts or earlier cache enter the set.
        const std::string document = "<?xml version=\"1.0\"?><fontconfig><dir>" +
                                     (m_root / "fonts").string() + "</dir><cachedir>" +
                                     (m_root / "cache").string() + "</cachedir></fontconfig>";
        EXPECT_TRUE(FcConfigParseAndLoadFromMemory(
            config.get(), reinterpret_cast<const FcChar8*>(document.c_str()), FcTrue));
        EXPECT_TRUE(FcConfigBuildFonts(config.get()));
        return config;
    }

    std::string Path(const std::string& name) const { return (m_root / "fonts" / name).string(); }

    // m_folder is declared before m_root, so it is constructed first and the reference binds to a
    // path that already exists.
    TemporaryFolder m_folder{"font-rules"};
    const fs::path& m_root = m_folder.Path();
};

// Keeps file paths only, with duplicates merged, so faces compare by file regardless of face index
// or order.
std::set<std::string> Files(const std::vector<InstalledFace>& faces) {
    std::set<std::string> files;
    for (const InstalledFace& face : faces) {
        files.insert(face.file);
    }
    return files;
}

TEST_F(FontSelectionRulesTest, LeavesExactlyTheKeptFaces) {
    struct Case {
        const char* what;
        std::vector<std::string> kept;
        std::vector<std::string> others;
    };
    std::vector<std::string> crowd;  // more faces than a shared name start lets through
    for (int i = 0; i < 40; ++i) {
        crowd.push_back("many/Face-" + std::to_string(i) + ".ttf");
    }
    std::vector<std::string> crowdKept = {"many/Face-Regular.ttf", "many/Face-Bold.ttf"};
    const Case cases[] = {
        {"names that share a start, beside a folder and files that share it too",
         {"a/Sans-Regular.ttf", "a/Sans-Bold.ttf"},
         {"a/Sans-Condensed/Other.ttf", "a/Sans-Extra.ttf", "a/Serif.ttf", "b/Sans-Regular.ttf"}},
        {"a crowd of other faces under the shared start", crowdKept, crowd},
        {"a kept file deep down, with others at every level",
         {"x/y/z/Deep.ttf"},
         {"x/Top.ttf", "x/y/Middle.ttf", "x/y/z/Deeper.ttf", "x/w/Deep.ttf"}},
        {"names with the characters markup escapes", {"m/A&B<1>.ttf"}, {"m/A&B<2>.ttf", "m/C.ttf"}},
        {"names whose shared start ends inside a character",
         {"u/\u00c41.ttf", "u/\u00c52.ttf"},
         {"u/\u00d6.ttf", "u/\u00c43.ttf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are cleared, so each case sees only its own files and a cache built from
        // them.
        fs::remove_all(m_root / "fonts");
        fs::remove_all(m_root / "cache");
        for (const std::vector<std::string>* names : {&c.kept, &c.others}) {
            for (const std::string& name : *names) {
                Install(name);
            }
        }
        const Config config = Load();
        std::vector<InstalledFace> faces = Faces(config.get());
        // Every installed file must be found first, so the final check shows the rules removed the
        // others rather than that they were never loaded.
        ASSERT_EQ(faces.size(), c.kept.size() + c.others.size());
        std::set<std::string> kept;
        for (const std::string& name : c.kept) {
            kept.insert(Path(name));
        }
        for (InstalledFace& face : faces) {
            face.kept = kept.contains(face.file);
        }

        // The rules are loaded on top of the same configuration and the fonts rebuilt; afterwards
        // exactly the kept files must remain.
        const std::optional<std::string> rules = FontSelectionRules(faces);
        ASSERT_TRUE(rules.has_value());
        ASSERT_TRUE(FcConfigParseAndLoadFromMemory(
            config.get(), reinterpret_cast<const FcChar8*>(rules->c_str()), FcTrue));
        ASSERT_TRUE(FcConfigBuildFonts(config.get()));
        EXPECT_EQ(Files(Faces(config.get())), kept);
    }
}

// No kept face gives no rules. So does a kept path that holds glob characters, is relative, names
// a folder, or holds a control byte or bytes that are not UTF-8.
TEST(FontSelectionRules, GivesNoRulesWhenNothingCanBeKeptExactly) {
    const std::vector<InstalledFace> none = {{"/fonts/A.ttf", 0, false}};
    EXPECT_FALSE(FontSelectionRules(none).has_value());
    for (const char* file : {"/fonts/A*.ttf", "/fonts/A?.ttf", "fonts/A.ttf", "/fonts/",
                             "/fonts/A\x01.ttf", "/fonts/A\xff.ttf", "/fonts/A\xc3"}) {
        SCOPED_TRACE(file);
        const std::vector<InstalledFace> faces = {{file, 0, true}, {"/fonts/B.ttf", 0, false}};
        EXPECT_FALSE(FontSelectionRules(faces).has_value());
    }
}

}  // namespace
