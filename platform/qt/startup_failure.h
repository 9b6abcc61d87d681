#pragma once

#include <span>
#include <string>

// The displays the program was pointed at: the values of DISPLAY and
// WAYLAND_DISPLAY, empty where unset.
struct DisplaySettings {
    std::string x11;
    std::string wayland;
};

// One message of the toolkit's: its logging category ("qt.qpa.xcb", or "default")
// and its text.
struct ToolkitMessage {
    std::string category;
    std::string text;
};

// Why the toolkit could not start, in one line for the user, from what it said
// while it tried (its messages in order, the fatal one last): no display at all, a
// display that is named but cannot be reached, or else the toolkit's own reason.
std::string StartupFailureReason(std::span<const ToolkitMessage> messages,
                                 const DisplaySettings& displays);
