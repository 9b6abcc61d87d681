#include "platform/qt/startup_failure.h"

#include <optional>

namespace {

// The toolkit's X11 plugin names the display it could not reach after this.
constexpr std::string_view kX11Refused = "could not connect to display";
// Its Wayland plugin says this when no compositor answers at the socket.
constexpr std::string_view kWaylandRefused = "Failed to create wl_display";
// The toolkit found a plugin with this key (in quotes after this) but could not load
// it; it does not say why unless plugin debugging is on.
constexpr std::string_view kPluginNotLoaded = "Could not load the Qt platform plugin \"";

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string_view FirstLine(std::string_view text) {
    text = Trimmed(text);
    return text.substr(0, text.find('\n'));
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            listed += i + 1 == names.size() ? " and " : ", ";
        }
        listed += names[i];
    }
    return listed;
}

std::optional<std::string> PluginLoadFailure(std::span<const ToolkitMessage> messages,
                                             const PluginLoadInquiry& inquire) {
    for (const ToolkitMessage& message : messages) {
        const std::string_view text = message.text;
        const auto at = text.find(kPluginNotLoaded);
        if (at == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = text.substr(at + kPluginNotLoaded.size());
        const std::string_view key = rest.substr(0, rest.find('"'));
        if (key.size() == rest.size() || key.empty()) {
            continue;
        }
        const std::optional<PluginLoadProblem> problem = inquire(key);
        if (!problem.has_value()) {
            continue;
        }
        const std::string plugin = "the platform plugin \"" + std::string(key) + "\" ";
        const std::size_t count = problem->missingLibraries.size();
        if (count > 0) {
            return plugin + "needs " + Listed(problem->missingLibraries) +
                   (count == 1 ? ", which is not installed" : ", which are not installed");
        }
        if (!problem->loaderError.empty()) {
            return plugin + "cannot be loaded: " + std::string(FirstLine(problem->loaderError));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string StartupFailureReason(std::span<const ToolkitMessage> messages,
                                 const DisplaySettings& displays,
                                 const PluginLoadInquiry& inquire) {
    // A plugin that cannot be loaded never gets as far as a display.
    if (inquire) {
        if (std::optional<std::string> failure = PluginLoadFailure(messages, inquire)) {
            return *std::move(failure);
        }
    }
    std::optional<std::string> unreachableX11;
    bool waylandRefused = false;
    for (const ToolkitMessage& message : messages) {
        const std::string_view text = message.text;
        if (const auto at = text.find(kX11Refused); at != std::string_view::npos) {
            unreachableX11 = std::string(FirstLine(text.substr(at + kX11Refused.size())));
        }
        waylandRefused = waylandRefused || text.find(kWaylandRefused) != std::string_view::npos;
    }

    if (unreachableX11.has_value() || waylandRefused) {
        std::string named;
        if (unreachableX11.has_value() && !unreachableX11->empty()) {
            named = "the X11 display " + *unreachableX11;
        }
        if (waylandRefused && !displays.wayland.empty()) {
            named += (named.empty() ? "the Wayland display " : " or the Wayland display ") +
                     displays.wayland;
        }
        if (!named.empty()) {
            return "cannot connect to " + named;
        }
        // The X11 plugin was not tried, so the platform asked for left it out.
        if (waylandRefused && !unreachableX11.has_value() && !displays.x11.empty()) {
            const std::string asked =
                displays.platform.empty() ? "" : " (QT_QPA_PLATFORM=" + displays.platform + ")";
            return "Wayland was asked for" + asked +
                   ", but no Wayland compositor answers; for the X11 display " + displays.x11 +
                   ", unset QT_QPA_PLATFORM";
        }
        return "no X11 or Wayland display is available";
    }

    // The platform plugins' first word says what went wrong; the fatal message
    // after it only says that no plugin could start.
    for (const ToolkitMessage& message : messages) {
        const std::string_view line = FirstLine(message.text);
        if (message.category.starts_with("qt.qpa") && !line.empty()) {
            return std::string(line);
        }
    }
    if (!messages.empty()) {
        if (const std::string_view line = FirstLine(messages.back().text); !line.empty()) {
            return std::string(line);
        }
    }
    return "the window system did not start";
}
