#include "companions/common/live_line.h"

#include <utility>

bool LiveLine::Show(const std::string& text) {
    if (m_live && text == m_shown) {
        return true;
    }
    // On a terminal: back to the line's start, then clear what a longer line left.
    std::fprintf(m_stream, m_live ? "\r%s\033[K" : "%s\n", text.c_str());
    m_shown = text;
    // Some runtimes report a failed write only in the stream's error flag.
    return std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
}

void LiveLine::Leave(const std::string& text) {
    std::fprintf(m_stream, m_live ? "\r%s\033[K\n" : "%s\n", text.c_str());
    std::fflush(m_stream);
    m_shown.clear();
}

void LiveLine::Clear() {
    if (m_live && !m_shown.empty()) {
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
    }
    m_shown.clear();
}
