#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The width the report is written for: an 80-column terminal, less the last column,
// where some terminals already move to the next line.
inline constexpr std::size_t kReportWidth = 79;

// `line` (without its '\n') broken at spaces into lines of at most `width` columns,
// each ending in '\n'; the lines after the first start with `hang` spaces, and no
// break falls within the first `hang` columns. A part in backquotes (a command) is
// never broken, and a word wider than the line stays whole.
std::string WrapLine(std::string_view line, std::size_t hang, std::size_t width = kReportWidth);

// Each line of `text` wrapped so, its later lines indented as far as its text starts:
// past its leading spaces and a list number ("2. ").
std::string WrapLines(std::string_view text, std::size_t width = kReportWidth);
