#pragma once

#include <QFont>
#include <QRect>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

// The main window's template laid out as the main window lays it out, with the
// window layer's fonts for the dialog and for the readout texts and the base units
// of the dialog's, so that a yardstick draws the same glyphs in the same places.
struct TemplateLook {
    QFont dialogFont;
    QFont readoutFont;
    DialogBaseUnits units;

    static TemplateLook Of(const DialogTemplate& layout);
    QRect Place(const RECT& dialogUnits) const;
};
