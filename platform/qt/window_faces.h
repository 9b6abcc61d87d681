#pragma once

#include <thread>

#include "platform/qt/fontconfig_handles.h"

// Before the toolkit reads the font database: makes the current fontconfig
// configuration the user's own (system rules, conf.d, the user's files,
// FONTCONFIG_FILE), with the fonts limited to the faces the window draws with, so
// that the toolkit lists and sorts a handful of faces instead of every one
// installed. The faces are those fontconfig gives the toolkit's requests for the
// desktop's sans-serif and the readout's face, and the families fontconfig falls back
// on for any character of the window's texts that those lack, whole families, so the
// toolkit picks the same face, style and fallback as with every font. The rendering
// rules (hinting, antialiasing, subpixel order, LCD filter, matches on family or
// size) are the user's, as the configuration is. Anything unexpected (no fonts, no
// match, fontconfig saying something, a desktop theme with a font of its own) leaves
// fontconfig alone: the toolkit then loads every font, as without this.
//
// The configuration is read where this is made, so that what fontconfig says of it
// is heard there; the faces are then found on a thread of their own while the
// toolkit starts, which needs no font until its first window.
class WindowFaces {
public:
    WindowFaces();
    ~WindowFaces();
    WindowFaces(const WindowFaces&) = delete;
    WindowFaces& operator=(const WindowFaces&) = delete;

    // Before the toolkit's first font: the configuration made becomes current.
    void MakeCurrent();

private:
    FontConfig m_chosen;
    std::thread m_finding;
};
