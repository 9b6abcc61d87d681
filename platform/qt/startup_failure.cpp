#include "platform/qt/startup_failure.h"

#include <optional>

namespace {

// The toolkit's X11 plugin names the display it could not reach after this.
constexpr std::string_view kX11Refused = "could not connect to display";
// Its Wayland plugin says this when no compositor answers at the socket.
constexpr std::string_view kWaylandRefused = "Failed to create wl_display";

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

}  // namespace

std::string StartupFailureReason(std::span<const ToolkitMessage> messages,
                                 const DisplaySettings& displays) {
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
