/*
 * Tries the template size, then each half point below it, and returns the first that fits. For 9
 * points it tries 9 down to 6.5, otherwise returns 6 without measuring it.
 */
#include "platform/common/readout_text_font.h"

double ReadoutTextPointSize(double templatePoints,
                            const std::function<bool(double points)>& widestLineFits) {
    const double smallest = templatePoints - kReadoutTextMostPointsSmaller;
    for (double points = templatePoints; points > smallest; points -= 0.5) {
        if (widestLineFits(points)) {
            return points;
        }
    }
    return smallest;
}
