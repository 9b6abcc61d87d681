#include "platform/qt/window_faces.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/caught_stderr.h"
#include "platform/qt/font_selection_rules.h"
#include "platform/qt/fontconfig_handles.h"
#include "platform/qt/window_families.h"

namespace {

// Each font the toolkit lists costs it about 0.1 M instructions before the first
// picture, and finding the window's faces about 6 M (bench/program/run-startup): with
// fewer fonts than this, the toolkit is left to list them all.
constexpr int kFewestFontsWorthLimiting = 100;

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

// The fonts of `fonts` by file and face, in order, each as often as it is listed: a
// variable font lists face 0 twice, as its default instance and as the font itself.
std::vector<FontId> FontsOf(const FcFontSet& fonts) {
    std::vector<FontId> ids;
    for (int i = 0; i < fonts.nfont; ++i) {
        if (const std::optional<FontId> id = IdOf(fonts.fonts[i])) {
            ids.push_back(*id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The user's configuration as the toolkit would load it, its fonts listed; or nothing,
// for the toolkit to load its own.
FontConfig UserConfig() {
    FontConfig config(FcInitLoadConfig());
    if (!config || !FcConfigBuildFonts(config.get())) {
        return nullptr;
    }
    const FcFontSet* installed = FcConfigGetFonts(config.get(), FcSetSystem);
    if (installed == nullptr || installed->nfont == 0 ||
        FcConfigGetFonts(config.get(), FcSetApplication) != nullptr) {
        return nullptr;
    }
    return config;
}

// `config`, the user's, keeping only the window's faces where that leaves out any
// font; or nothing, for the toolkit to load its own.
FontConfig LimitedToWindowFaces(FontConfig config) {
    const FcFontSet* installed = FcConfigGetFonts(config.get(), FcSetSystem);
    const std::optional<WindowFamilies> found = FindWindowFamilies(config.get(), *installed);
    if (!found) {
        return nullptr;
    }
    std::vector<InstalledFace> faces;
    std::vector<FontId> kept;
    for (int i = 0; i < installed->nfont; ++i) {
        const std::optional<FontId> id = IdOf(installed->fonts[i]);
        if (!id) {
            return nullptr;
        }
        const bool wanted = found->fonts.contains(installed->fonts[i]);
        if (wanted) {
            kept.push_back(*id);
        }
        faces.push_back({id->first, id->second, wanted});
    }
    if (kept.size() == faces.size()) {
        return config;  // as the toolkit would have it
    }
    const std::optional<std::string> rules = FontSelectionRules(faces);

    // The rules join the user's, and the font list is built again with them.
    if (!rules ||
        !FcConfigParseAndLoadFromMemory(
            config.get(), reinterpret_cast<const FcChar8*>(rules->c_str()), FcFalse) ||
        !FcConfigBuildFonts(config.get())) {
        return nullptr;
    }
    // Exactly the fonts chosen, and the same best match for every request.
    const FcFontSet* left = FcConfigGetFonts(config.get(), FcSetSystem);
    std::sort(kept.begin(), kept.end());
    if (left == nullptr || FontsOf(*left) != kept) {
        return nullptr;
    }
    for (const MatchedRequest& request : found->requests) {
        if (BestFont(config.get(), request.pattern.get()) != request.best) {
            return nullptr;
        }
    }
    return config;
}

}  // namespace

WindowFaces::WindowFaces() {
    // Its debugging output goes to the standard output stream, unlike its messages.
    if (EnvironmentSet("FC_DEBUG") || !ThemeFontIsDesktopSans()) {
        return;
    }
    FontConfig config;
    {
        // A configuration fontconfig complains about is left to the toolkit, which
        // loads it as it always did and so prints the same complaint once.
        const CaughtStderr caught;
        if (!caught.Working()) {
            return;
        }
        config = UserConfig();
        if (caught.Written()) {
            return;
        }
    }
    if (!config) {
        return;
    }
    if (FcConfigGetFonts(config.get(), FcSetSystem)->nfont < kFewestFontsWorthLimiting) {
        m_chosen = std::move(config);  // as the toolkit would have it
        return;
    }
    // Finding the faces says nothing: it matches fonts, and reads only the rules it
    // writes and the caches the configuration has just read.
    m_finding = std::thread([this, user = std::move(config)]() mutable {
        m_chosen = LimitedToWindowFaces(std::move(user));
    });
}

WindowFaces::~WindowFaces() {
    if (m_finding.joinable()) {
        m_finding.join();
    }
}

void WindowFaces::MakeCurrent() {
    if (m_finding.joinable()) {
        m_finding.join();
    }
    if (m_chosen && FcConfigSetCurrent(m_chosen.get())) {
        // Since fontconfig 2.13.1 the current configuration holds a reference of its
        // own; before, it took this one.
        if (FcGetVersion() >= 21301) {
            m_chosen.reset();
        } else {
            static_cast<void>(m_chosen.release());
        }
    }
}
