#pragma once

#include <QFont>
#include <QRect>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

// The main window's template laid out as the main window lays it out: the
// desktop's sans serif for the dialog and its base units, a condensed face half a
// point smaller for the readout texts, so that a yardstick draws the same glyphs.
struct TemplateLook {
    QFont dialogFont;
    QFont readoutFont;
    DialogBaseUnits units;

    static TemplateLook Of(const DialogTemplate& layout);
    QRect Place(const RECT& dialogUnits) const;
};
