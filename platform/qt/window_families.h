#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/fontconfig_handles.h"

// A request for a face as the toolkit makes it of fontconfig, with the
// configuration's substitutions made, and the font it matches.
struct MatchedRequest {
    FontPattern pattern;
    FontId best;
};

// The families the toolkit draws the window's texts with, each once, their installed
// fonts, and the requests that led to them.
struct WindowFamilies {
    std::vector<std::string> families;
    std::set<FcPattern*> fonts;
    std::vector<MatchedRequest> requests;
};

// Under `config`, whose fonts are `installed`: the families fontconfig gives the
// toolkit's requests for the desktop's sans-serif and for the readout's face, and those
// it falls back on for any character of the window's texts they lack. Nothing when
// a request matches no font.
std::optional<WindowFamilies> FindWindowFamilies(FcConfig* config, const FcFontSet& installed);

// The font fontconfig matches to `pattern`.
std::optional<FontId> BestFont(FcConfig* config, FcPattern* pattern);
