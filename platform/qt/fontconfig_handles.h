#pragma once

// Owning handles of fontconfig's objects, and a font named by its file and face.
#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

struct FontconfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
using FontConfig = std::unique_ptr<FcConfig, FontconfigRelease>;
using FontPattern = std::unique_ptr<FcPattern, FontconfigRelease>;
using FontList = std::unique_ptr<FcFontSet, FontconfigRelease>;

// A font by its file and face index.
using FontId = std::pair<std::string, int>;

inline std::optional<FontId> IdOf(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) {
        return std::nullopt;
    }
    return FontId{reinterpret_cast<const char*>(file), index};
}
