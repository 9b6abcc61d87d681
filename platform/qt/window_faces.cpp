#include "platform/qt/window_faces.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qt/dialog_fonts.h"

namespace {

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetRelease {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
using Config = std::unique_ptr<FcConfig, ConfigRelease>;
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;
using FontSet = std::unique_ptr<FcFontSet, FontSetRelease>;

// A request as the toolkit's fontconfig layer makes it when it looks for a family
// and its fallbacks: the family, a roman slant, the locale's language, and the
// style hint's generic family added weakly.
struct FaceRequest {
    const char* family;
    const char* generic;  // nullptr: the font has no style hint
};
// The dialog's and static texts' fonts carry the sans-serif hint; the toolkit's
// default font, which menus take, has the same family and none.
constexpr FaceRequest kRequests[] = {{kDesktopSansFamily, "sans-serif"},
                                     {kDesktopSansFamily, nullptr},
                                     {kStaticTextFamily, "sans-serif"}};

// Each font the toolkit lists costs it about 0.1 M instructions before the first
// picture, and finding the window's faces about 6 M (bench/program/run-startup): with
// fewer fonts than this, the toolkit is left to list them all.
constexpr int kFewestFontsWorthLimiting = 100;

// The characters of the window's texts that a face draws: captions and menus are
// ASCII, a car's name holds any Latin-1 character, and an elided text ends in an
// ellipsis. Control characters in a car's name are left out: the readout draws its
// texts from its one face, with no fallback.
std::vector<FcChar32> WindowCharacters() {
    std::vector<FcChar32> characters;
    for (FcChar32 c = 0x20; c <= 0xFF; ++c) {
        if (c < 0x7F || c >= 0xA0) {
            characters.push_back(c);
        }
    }
    characters.push_back(0x2026);
    return characters;
}

// What is written to the standard error stream, by fontconfig among others, goes to
// an unnamed file while this lives, to be looked at and thrown away.
class CaughtStderr {
public:
    CaughtStderr() {
        m_file = memfd_create("stderr", MFD_CLOEXEC);
        if (m_file < 0) {
            return;
        }
        std::fflush(stderr);
        m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_saved < 0 || dup2(m_file, STDERR_FILENO) < 0) {
            Restore();
        }
    }
    ~CaughtStderr() { Restore(); }
    CaughtStderr(const CaughtStderr&) = delete;
    CaughtStderr& operator=(const CaughtStderr&) = delete;

    bool Working() const { return m_saved >= 0; }
    // Whether anything was written so far.
    bool Written() const {
        std::fflush(stderr);
        struct stat status = {};
        return m_file < 0 || fstat(m_file, &status) != 0 || status.st_size != 0;
    }

private:
    void Restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        if (m_file >= 0) {
            close(m_file);
            m_file = -1;
        }
    }

    int m_file = -1;
    int m_saved = -1;
};

bool EnvironmentSet(const char* name) {
    return !qEnvironmentVariableIsEmpty(name);
}

bool AnyThemePluginInstalled() {
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator());
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        if (!folder.isEmpty() &&
            !QDir(folder + QStringLiteral("/platformthemes")).isEmpty(QDir::Files)) {
            return true;
        }
    }
    return false;
}

// Whether the toolkit's theme will be one whose font is kDesktopSansFamily: its
// generic theme or its GNOME one, with no theme plugin it might load instead (GTK's,
// the portal's, a desktop's). A KDE session's theme takes the font the user set.
bool ThemeFontIsDesktopSans() {
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    if (!theme.isEmpty() && theme != "generic" && theme != "gnome") {
        return false;
    }
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    if (desktops.split(':').contains("KDE") ||
        (desktops.isEmpty() && EnvironmentSet("KDE_FULL_SESSION"))) {
        return false;
    }
    const bool pluginLookedFor = !desktops.isEmpty() || EnvironmentSet("DESKTOP_SESSION") ||
                                 EnvironmentSet("GNOME_DESKTOP_SESSION_ID") ||
                                 EnvironmentSet("SNAP") || access("/.flatpak-info", F_OK) == 0;
    return !(pluginLookedFor && AnyThemePluginInstalled());
}

bool SameFamily(const FcChar8* a, const char* b) {
    return FcStrCmpIgnoreCase(a, reinterpret_cast<const FcChar8*>(b)) == 0;
}

bool HasFamily(FcPattern* font, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (SameFamily(name, family)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> FirstFamily(FcPattern* font) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch || name == nullptr ||
        *name == 0) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(name));
}

Pattern RequestPattern(FcConfig* config, const FaceRequest& request) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return pattern;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    const Pattern defaults(FcPatternCreate());
    FcChar8* language = nullptr;
    if (defaults) {
        FcDefaultSubstitute(defaults.get());
        if (FcPatternGetString(defaults.get(), FC_LANG, 0, &language) == FcResultMatch) {
            FcPatternAddString(pattern.get(), FC_LANG, language);
        }
    }
    if (request.generic != nullptr) {
        FcValue generic{};
        generic.type = FcTypeString;
        generic.u.s = reinterpret_cast<const FcChar8*>(request.generic);
        FcPatternAddWeak(pattern.get(), FC_FAMILY, generic, FcTrue);
    }
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// Every font of the configuration, in the order of its fit to `pattern`.
FontSet SortedFonts(FcConfig* config, FcPattern* pattern) {
    FcResult result = FcResultMatch;
    FontSet sorted(FcFontSort(config, pattern, FcFalse, nullptr, &result));
    if (sorted && sorted->nfont == 0) {
        sorted.reset();
    }
    return sorted;
}

bool FontHasCharacter(FcPattern* font, FcChar32 character) {
    FcCharSet* characters = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch &&
           FcCharSetHasChar(characters, character);
}

class FamilyList {
public:
    bool Contains(const std::string& family) const {
        for (const std::string& known : m_families) {
            if (SameFamily(reinterpret_cast<const FcChar8*>(known.c_str()), family.c_str())) {
                return true;
            }
        }
        return false;
    }
    void Add(const std::string& family) {
        if (!Contains(family)) {
            m_families.push_back(family);
        }
    }
    const std::vector<std::string>& Families() const { return m_families; }

private:
    std::vector<std::string> m_families;
};

// A font by its file and face index.
using FontId = std::pair<std::string, int>;

std::optional<FontId> IdOf(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) {
        return std::nullopt;
    }
    return FontId{reinterpret_cast<const char*>(file), index};
}

// The font fontconfig matches to `pattern`, a request with the configuration's
// substitutions made.
std::optional<FontId> BestFont(FcConfig* config, FcPattern* pattern) {
    FcResult result = FcResultMatch;
    const Pattern best(FcFontMatch(config, pattern, &result));
    return best ? IdOf(best.get()) : std::nullopt;
}

FcPattern* InstalledFont(const FcFontSet& installed, const FontId& id) {
    for (int i = 0; i < installed.nfont; ++i) {
        if (IdOf(installed.fonts[i]) == id) {
            return installed.fonts[i];
        }
    }
    return nullptr;
}

// The characters of `characters` that `fonts` (those of one family) do not all have.
std::vector<FcChar32> Lacking(const std::vector<FcPattern*>& fonts,
                              const std::vector<FcChar32>& characters) {
    std::vector<FcChar32> lacking;
    for (const FcChar32 character : characters) {
        for (FcPattern* font : fonts) {
            if (!FontHasCharacter(font, character)) {
                lacking.push_back(character);
                break;
            }
        }
    }
    return lacking;
}

// The families the toolkit draws `request` with, added to `chosen`: the family itself
// where a font has it, else the family of fontconfig's best match; and for each
// character the face the toolkit loads of that family may lack, the first family in
// the toolkit's fallback order (the families of the fonts sorted by their fit, each
// once, as its best-fitting font) whose font has it. False when nothing fits.
bool AddFamiliesDrawing(FcConfig* config, const FcFontSet& installed, const FaceRequest& request,
                        FcPattern* pattern, const FontId& best,
                        const std::vector<FcChar32>& characters, FamilyList& chosen) {
    std::vector<FcPattern*> family;
    for (int i = 0; i < installed.nfont; ++i) {
        if (HasFamily(installed.fonts[i], request.family)) {
            family.push_back(installed.fonts[i]);
        }
    }
    std::optional<std::string> primary;
    if (!family.empty()) {
        primary = request.family;
    } else {
        FcPattern* font = InstalledFont(installed, best);
        primary = font != nullptr ? FirstFamily(font) : std::nullopt;
        if (!primary) {
            return false;
        }
        for (int i = 0; i < installed.nfont; ++i) {
            if (HasFamily(installed.fonts[i], primary->c_str())) {
                family.push_back(installed.fonts[i]);
            }
        }
    }
    chosen.Add(*primary);
    const std::vector<FcChar32> lacking = Lacking(family, characters);
    if (lacking.empty()) {
        return true;
    }

    const FontSet sorted = SortedFonts(config, pattern);
    if (!sorted) {
        return false;
    }
    std::vector<std::pair<std::string, FcPattern*>> order;
    FamilyList seen;
    FcPattern* primaryFont = nullptr;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        if (primaryFont == nullptr && HasFamily(font, primary->c_str())) {
            primaryFont = font;
        }
        const std::optional<std::string> name = FirstFamily(font);
        if (name && !seen.Contains(*name)) {
            seen.Add(*name);
            order.emplace_back(*name, font);
        }
    }
    if (primaryFont == nullptr) {
        return false;
    }
    for (const FcChar32 character : lacking) {
        if (FontHasCharacter(primaryFont, character)) {
            continue;
        }
        for (const auto& [name, font] : order) {
            if (FontHasCharacter(font, character)) {
                chosen.Add(name);
                break;
            }
        }
    }
    return true;
}

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Rules that keep exactly the installed fonts of `families`, each named by its file
// and face index, so that no font the user's own rules left out comes back; and how
// many fonts they keep.
std::optional<std::pair<std::string, int>> SelectionRules(const FcFontSet& installed,
                                                          const FamilyList& families) {
    std::string accepted;
    int kept = 0;
    for (int i = 0; i < installed.nfont; ++i) {
        FcPattern* font = installed.fonts[i];
        bool wanted = false;
        for (const std::string& family : families.Families()) {
            wanted = wanted || HasFamily(font, family.c_str());
        }
        if (!wanted) {
            continue;
        }
        const std::optional<FontId> id = IdOf(font);
        if (!id) {
            return std::nullopt;
        }
        accepted += "<pattern><patelt name=\"file\"><string>" + Escaped(id->first) +
                    "</string></patelt><patelt name=\"index\"><int>" + std::to_string(id->second) +
                    "</int></patelt></pattern>";
        ++kept;
    }
    if (kept == 0) {
        return std::nullopt;
    }
    // Accepting wins over rejecting; an empty pattern matches every font.
    return std::pair{
        "<?xml version=\"1.0\"?><fontconfig><selectfont><acceptfont>" + accepted +
            "</acceptfont><rejectfont><pattern/></rejectfont></selectfont></fontconfig>",
        kept};
}

// The user's configuration, as the toolkit would load it, keeping only the window's
// faces where that leaves out any font; or nothing, for the toolkit to load its own.
Config WindowFacesConfig() {
    Config config(FcInitLoadConfig());
    if (!config || !FcConfigBuildFonts(config.get())) {
        return nullptr;
    }
    const FcFontSet* installed = FcConfigGetFonts(config.get(), FcSetSystem);
    if (installed == nullptr || installed->nfont == 0 ||
        FcConfigGetFonts(config.get(), FcSetApplication) != nullptr) {
        return nullptr;
    }
    if (installed->nfont < kFewestFontsWorthLimiting) {
        return config;  // as the toolkit would have it
    }
    const std::vector<FcChar32> characters = WindowCharacters();
    FamilyList families;
    // Each request with its substitutions made, and the font it matches.
    std::vector<std::pair<Pattern, FontId>> requests;
    for (const FaceRequest& request : kRequests) {
        Pattern pattern = RequestPattern(config.get(), request);
        const std::optional<FontId> best =
            pattern ? BestFont(config.get(), pattern.get()) : std::nullopt;
        if (!best || !AddFamiliesDrawing(config.get(), *installed, request, pattern.get(), *best,
                                         characters, families)) {
            return nullptr;
        }
        requests.emplace_back(std::move(pattern), *best);
    }
    const auto rules = SelectionRules(*installed, families);
    if (!rules || rules->second == installed->nfont) {
        return config;  // as the toolkit would have it
    }

    // The rules join the user's, and the font list is built again with them.
    if (!FcConfigParseAndLoadFromMemory(
            config.get(), reinterpret_cast<const FcChar8*>(rules->first.c_str()), FcFalse) ||
        !FcConfigBuildFonts(config.get())) {
        return nullptr;
    }
    // The same fonts as chosen, and the same best match for every request.
    const FcFontSet* left = FcConfigGetFonts(config.get(), FcSetSystem);
    if (left == nullptr || left->nfont != rules->second) {
        return nullptr;
    }
    for (const auto& [pattern, best] : requests) {
        if (BestFont(config.get(), pattern.get()) != best) {
            return nullptr;
        }
    }
    return config;
}

}  // namespace

void LimitFontsToWindowFaces() {
    // Its debugging output goes to the standard output stream, unlike its messages.
    if (EnvironmentSet("FC_DEBUG") || !ThemeFontIsDesktopSans()) {
        return;
    }
    Config chosen;
    {
        // A configuration fontconfig complains about is left to the toolkit, which
        // loads it as it always did and so prints the same complaint once.
        const CaughtStderr caught;
        if (!caught.Working()) {
            return;
        }
        chosen = WindowFacesConfig();
        if (caught.Written()) {
            return;
        }
    }
    if (chosen && FcConfigSetCurrent(chosen.get())) {
        // Since fontconfig 2.13.1 the current configuration holds a reference of its
        // own; before, it took this one.
        if (FcGetVersion() >= 21301) {
            chosen.reset();
        } else {
            static_cast<void>(chosen.release());
        }
    }
}
