#include "resources/readout_text_font.h"

#include "resources/main_window_controls.h"

int WidestReadoutLineDialogUnits() {
    return MainWindowControlShowing(ReadoutLine::Speed).bounds.Width();
}

double ReadoutTextPointSize(double templatePoints, const StaticLineFits& lineFits) {
    const int room = WidestReadoutLineDialogUnits();
    const double smallest = templatePoints - kReadoutTextMostPointsSmaller;
    for (double points = templatePoints; points > smallest; points -= 0.5) {
        if (lineFits(kWidestReadoutLine, room, points)) {
            return points;
        }
    }
    return smallest;
}
