#pragma once

#include <cstdio>
#include <string>

// A progress line on `stream`: on a terminal one line rewritten in place
// ("\r" TEXT "\033[K"), elsewhere a new line for each text.
class LiveLine {
public:
    LiveLine(std::FILE* stream, bool live) : m_stream(stream), m_live(live) {}

    bool Live() const { return m_live; }

    // Shows `text`; on a terminal nothing is written when it is the text shown.
    // False when the write failed.
    bool Show(const std::string& text);

    // Takes the live line away, so that what follows starts on a clean line.
    void Clear();

    // Shows `text` for good, in the live line's place: what follows starts below it.
    void Leave(const std::string& text);

private:
    std::FILE* m_stream;
    bool m_live;
    std::string m_shown;
};
