#pragma once

#include <QFont>
#include <string_view>

#include "platform/dialog_units.h"
#include "platform/static_text_size.h"

// How a template's font is rendered on this desktop.
struct DialogFonts {
    QFont dialog;      // the base units come from it
    QFont caption;     // captions of buttons and check boxes, fitted to them (caption_font.h)
    QFont staticText;  // static texts, which hold long numbers in narrow rectangles
    DialogBaseUnits units;
};

// The family the toolkit's fontconfig layer resolves to the desktop's sans-serif:
// the shell dialog font's, and the toolkit's own default under a desktop whose
// theme names no font.
inline constexpr char kDesktopSansFamily[] = "Sans Serif";

// The face static texts are drawn in, narrower than the dialog's.
inline constexpr char kStaticTextFamily[] = "DejaVu Sans Condensed";

// The shell dialog font ("MS Shell Dlg" and its relatives) is the desktop's
// sans-serif at the template's size. Static texts use kStaticTextFamily, at the size
// `staticTextSize` gives, measured in that face (the template's size without one).
DialogFonts ResolveDialogFonts(std::u16string_view family, int pointSize,
                               StaticTextPointSize staticTextSize);

// Base units of `font` as the dialog manager computes them.
DialogBaseUnits BaseUnitsOf(const QFont& font);
