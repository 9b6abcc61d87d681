#pragma once

#include <optional>
#include <span>
#include <string>

// One face of an installed font file, as fontconfig lists it, and whether to keep it.
struct InstalledFace {
    std::string file;
    int index = 0;
    bool kept = false;
};

// A fontconfig document of <selectfont> rules that, added to the configuration that
// lists `installed`, leaves exactly its kept faces. Files are weighed by name first
// (every other file, and every folder that cannot hold a kept file, is passed over
// unread), so that fontconfig matches only the kept files' faces against patterns.
// Nothing when no face is kept or a kept file's name cannot be written as a glob.
std::optional<std::string> FontSelectionRules(std::span<const InstalledFace> installed);
