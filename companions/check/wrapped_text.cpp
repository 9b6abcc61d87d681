#include "companions/check/wrapped_text.h"

namespace {

// Columns on a terminal: one a character, counting UTF-8 lead bytes only.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return columns;
}

// How far a line's text starts: its leading spaces and a list number "12. ".
std::size_t HangingIndent(std::string_view line) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        return 0;
    }
    const std::size_t digits = line.find_first_not_of("0123456789", at);
    if (digits != at && digits != std::string_view::npos && line.substr(digits, 2) == ". ") {
        at = digits + 2;
    }
    return at;
}

// Where to break `rest`, shown after `used` columns: the last space that keeps the
// line within `width`, else the first space at all; none when there is no space.
// Spaces before `from` and inside backquotes do not count.
std::size_t BreakAt(std::string_view rest, std::size_t used, std::size_t from, std::size_t width) {
    std::size_t fitting = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '`') {
            quoted = !quoted;
        }
        if (rest[i] != ' ' || quoted || i < from) {
            continue;
        }
        if (used + Columns(rest.substr(0, i)) > width) {
            return fitting != std::string_view::npos ? fitting : i;
        }
        fitting = i;
    }
    return fitting;
}

}  // namespace

std::string WrapLine(std::string_view line, std::size_t hang, std::size_t width) {
    std::string out;
    std::string_view rest = line;
    std::size_t used = 0;  // the indent of the line being written
    std::size_t from = hang;
    for (;;) {
        if (used + Columns(rest) <= width) {
            break;
        }
        const std::size_t cut = BreakAt(rest, used, from, width);
        if (cut == std::string_view::npos) {
            break;
        }
        std::string_view head = rest.substr(0, cut);
        while (!head.empty() && head.back() == ' ') {
            head.remove_suffix(1);
        }
        out.append(used, ' ');
        out += head;
        out += '\n';
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        used = hang;
        from = 0;
    }
    out.append(used, ' ');
    out += rest;
    out += '\n';
    return out;
}

std::string WrapLines(std::string_view text, std::size_t width) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        out += WrapLine(line, HangingIndent(line), width);
        if (end == std::string_view::npos) {
            out.pop_back();  // the text had no '\n' at its end
            break;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}
