#pragma once

#include <chrono>
#include <string>

// The built dashmere-check and what the tests wait for from it.
inline const std::string kCheck = DASHMERE_CHECK_EXECUTABLE;
inline const std::string kListening = "Listening on 0.0.0.0:40000";
constexpr std::chrono::seconds kStartTimeout{20};
constexpr std::chrono::seconds kRunTimeout{30};

// The report's text with its lines joined by single spaces: it wraps its prose for
// an 80-column terminal wherever a name or a path makes a line too long.
inline std::string Unwrapped(const std::string& text) {
    std::string joined;
    for (const char c : text) {
        if (c != '\n' && c != ' ') {
            joined += c;
        } else if (!joined.empty() && joined.back() != ' ') {
            joined += ' ';
        }
    }
    return joined;
}
