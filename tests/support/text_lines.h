/*
 * Splits captured program output into lines, and tests a text for a part.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// A program's output, line by line, without the line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        // With no further newline the last piece runs to the text's end; a trailing newline adds
        // no empty line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
