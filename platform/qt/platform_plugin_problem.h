#pragma once

#include <optional>
#include <string_view>

#include "platform/qt/startup_failure.h"

// Why the toolkit's platform plugin with the key `key` ("xcb", "wayland") did not
// load: finds its file where the toolkit looks for plugins, and asks the dynamic
// loader about it. Nothing when no such plugin is found or when it loads after all.
// For the start-failure path only: it may load the plugin into the process.
std::optional<PluginLoadProblem> PlatformPluginProblem(std::string_view key);
