#include "platform/qt/window_families.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/qt/dialog_fonts.h"

namespace {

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

FontPattern RequestPattern(FcConfig* config, const FaceRequest& request) {
    FontPattern pattern(FcPatternCreate());
    if (!pattern) {
        return pattern;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    const FontPattern defaults(FcPatternCreate());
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
FontList SortedFonts(FcConfig* config, FcPattern* pattern) {
    FcResult result = FcResultMatch;
    FontList sorted(FcFontSort(config, pattern, FcFalse, nullptr, &result));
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

FcPattern* InstalledFont(const FcFontSet& installed, const FontId& id) {
    for (int i = 0; i < installed.nfont; ++i) {
        if (IdOf(installed.fonts[i]) == id) {
            return installed.fonts[i];
        }
    }
    return nullptr;
}

// The installed fonts of each family, by the family's name as fontconfig folds it.
class FamilyIndex {
public:
    explicit FamilyIndex(const FcFontSet& installed) {
        for (int i = 0; i < installed.nfont; ++i) {
            FcChar8* name = nullptr;
            for (int k = 0;
                 FcPatternGetString(installed.fonts[i], FC_FAMILY, k, &name) == FcResultMatch;
                 ++k) {
                std::vector<FcPattern*>& fonts = m_fonts[Folded(name)];
                if (fonts.empty() || fonts.back() != installed.fonts[i]) {
                    fonts.push_back(installed.fonts[i]);
                }
            }
        }
    }
    const std::vector<FcPattern*>& FontsOf(const std::string& family) const {
        static const std::vector<FcPattern*> kNone;
        const auto found = m_fonts.find(Folded(reinterpret_cast<const FcChar8*>(family.c_str())));
        return found != m_fonts.end() ? found->second : kNone;
    }

private:
    static std::string Folded(const FcChar8* name) {
        const std::unique_ptr<FcChar8, decltype(&std::free)> folded(FcStrDowncase(name),
                                                                    &std::free);
        return folded ? reinterpret_cast<const char*>(folded.get()) : std::string();
    }

    std::unordered_map<std::string, std::vector<FcPattern*>> m_fonts;
};

// The characters of `characters` that `fonts` (those of one family) do not all have,
// in their order; each font's character set is looked at once, whole where it can.
std::vector<FcChar32> Lacking(const std::vector<FcPattern*>& fonts,
                              const std::vector<FcChar32>& characters) {
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> wanted(FcCharSetCreate(),
                                                                   &FcCharSetDestroy);
    for (const FcChar32 character : characters) {
        if (wanted) {
            FcCharSetAddChar(wanted.get(), character);
        }
    }
    std::vector<bool> lacks(characters.size(), false);
    for (FcPattern* font : fonts) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch) {
            lacks.assign(characters.size(), true);
            break;
        }
        if (wanted && FcCharSetIsSubset(wanted.get(), has)) {
            continue;
        }
        for (std::size_t i = 0; i < characters.size(); ++i) {
            lacks[i] = lacks[i] || !FcCharSetHasChar(has, characters[i]);
        }
    }
    std::vector<FcChar32> lacking;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (lacks[i]) {
            lacking.push_back(characters[i]);
        }
    }
    return lacking;
}

// The families the toolkit draws `request` with, added to `chosen`: the family itself
// where a font has it, else the family of fontconfig's best match; and for each
// character the face the toolkit loads of that family may lack, the first family in
// the toolkit's fallback order (the families of the fonts sorted by their fit, each
// once, as its best-fitting font) whose font has it. False when nothing fits.
bool AddFamiliesDrawing(FcConfig* config, const FcFontSet& installed, const FamilyIndex& index,
                        const FaceRequest& request, FcPattern* pattern, const FontId& best,
                        const std::vector<FcChar32>& characters, FamilyList& chosen) {
    std::optional<std::string> primary = request.family;
    if (index.FontsOf(*primary).empty()) {
        FcPattern* font = InstalledFont(installed, best);
        primary = font != nullptr ? FirstFamily(font) : std::nullopt;
        if (!primary) {
            return false;
        }
    }
    const std::vector<FcPattern*>& family = index.FontsOf(*primary);
    chosen.Add(*primary);
    const std::vector<FcChar32> lacking = Lacking(family, characters);
    if (lacking.empty()) {
        return true;
    }

    const FontList sorted = SortedFonts(config, pattern);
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

}  // namespace

// The font fontconfig matches to `pattern`, a request with the configuration's
// substitutions made.
std::optional<FontId> BestFont(FcConfig* config, FcPattern* pattern) {
    FcResult result = FcResultMatch;
    const FontPattern best(FcFontMatch(config, pattern, &result));
    return best ? IdOf(best.get()) : std::nullopt;
}

std::optional<WindowFamilies> FindWindowFamilies(FcConfig* config, const FcFontSet& installed) {
    const std::vector<FcChar32> characters = WindowCharacters();
    const FamilyIndex index(installed);
    FamilyList families;
    WindowFamilies found;
    for (const FaceRequest& request : kRequests) {
        FontPattern pattern = RequestPattern(config, request);
        const std::optional<FontId> best = pattern ? BestFont(config, pattern.get()) : std::nullopt;
        if (!best || !AddFamiliesDrawing(config, installed, index, request, pattern.get(), *best,
                                         characters, families)) {
            return std::nullopt;
        }
        found.requests.push_back({std::move(pattern), *best});
    }
    found.families = families.Families();
    for (const std::string& family : found.families) {
        for (FcPattern* font : index.FontsOf(family)) {
            found.fonts.insert(font);
        }
    }
    return found;
}
