// window-faces-probe: makes fontconfig's configuration current as the program does
// before the toolkit starts, then prints how many fonts that configuration lists,
// how many the user's whole configuration lists, and the families it lists:
//   fonts=8 of=343
//   family=DejaVu Sans
//   ...
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/qt/window_faces.h"

namespace {

int FontCount(FcConfig* config) {
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    return fonts != nullptr ? fonts->nfont : 0;
}

}  // namespace

int main() {
    WindowFaces().MakeCurrent();
    FcConfig* current = FcConfigGetCurrent();
    FcConfig* whole = FcInitLoadConfigAndFonts();
    std::printf("fonts=%d of=%d\n", FontCount(current), whole != nullptr ? FontCount(whole) : 0);
    std::set<std::string> families;
    const FcFontSet* fonts = FcConfigGetFonts(current, FcSetSystem);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
             ++k) {
            families.insert(reinterpret_cast<const char*>(family));
        }
    }
    for (const std::string& family : families) {
        std::printf("family=%s\n", family.c_str());
    }
    if (whole != nullptr) {
        FcConfigDestroy(whole);
    }
    return 0;
}
