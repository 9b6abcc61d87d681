#pragma once

#include <QFont>
#include <string_view>

#include "platform/dialog_units.h"

// How a template's font is rendered on this desktop.
struct DialogFonts {
    QFont dialog;      // captions of buttons and check boxes; the base units come from it
    QFont staticText;  // static texts, which hold long numbers in narrow rectangles
    DialogBaseUnits units;
};

// The shell dialog font ("MS Shell Dlg" and its relatives) is the desktop's
// sans-serif at the template's size. Static texts use a condensed sans, as large as
// platform/common/readout_text_font.h allows.
DialogFonts ResolveDialogFonts(std::u16string_view family, int pointSize);

// Base units of `font` as the dialog manager computes them.
DialogBaseUnits BaseUnitsOf(const QFont& font);
