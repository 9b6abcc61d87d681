#pragma once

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
void LimitFontsToWindowFaces();
