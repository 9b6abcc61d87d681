#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The displays the program was pointed at: the values of DISPLAY and
// WAYLAND_DISPLAY, and the platform asked for (QT_QPA_PLATFORM), empty where unset.
struct DisplaySettings {
    std::string x11;
    std::string wayland;
    std::string platform;
};

// One message of the toolkit's: its logging category ("qt.qpa.xcb", or "default")
// and its text.
struct ToolkitMessage {
    std::string category;
    std::string text;
};

// Why a platform plugin the toolkit found could not be loaded: the libraries it
// needs that this system lacks, or else the dynamic loader's error.
struct PluginLoadProblem {
    std::vector<std::string> missingLibraries;
    std::string loaderError;
};

// Looks into why the platform plugin with a key ("xcb") did not load; nothing when
// it cannot tell.
using PluginLoadInquiry = std::function<std::optional<PluginLoadProblem>(std::string_view key)>;

// Why the toolkit could not start, in one line for the user, from what it said
// while it tried (its messages in order, the fatal one last): a platform plugin
// that did not load and why (as `inquire` finds out), no display at all, a display
// that is named but cannot be reached, Wayland asked for where only an X11 display
// is named, or else the toolkit's own reason.
std::string StartupFailureReason(std::span<const ToolkitMessage> messages,
                                 const DisplaySettings& displays,
                                 const PluginLoadInquiry& inquire = {});
