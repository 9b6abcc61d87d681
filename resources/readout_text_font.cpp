/*
 * Picks the point size for the readout texts. It steps down from the template's size in half
 * points until the caller's measure says every longest-line pattern fits the width of its control.
 */
#include "resources/readout_text_font.h"

#include <algorithm>

#include "resources/main_window_controls.h"

int ReadoutLineDialogUnits(ReadoutLine line) {
    return MainWindowControlShowing(line).bounds.Width();
}

std::u16string WithDigit(std::u16string_view pattern, char16_t digit) {
    std::u16string text(pattern);
    std::replace(text.begin(), text.end(), u'#', digit);
    return text;
}

namespace {

bool EveryLineFits(double points, const StaticLineFits& lineFits) {
    for (const LongestReadoutLine& longest : kLongestReadoutLines) {
        const int room = ReadoutLineDialogUnits(longest.line);
        const bool hasDigits = longest.pattern.find(u'#') != std::u16string_view::npos;
        // A pattern without "#" is measured once, with '0' changing nothing; a pattern with "#" is
        // measured with each digit from 0 to 9 in every place.
        for (char16_t digit = u'0'; digit <= (hasDigits ? u'9' : u'0'); ++digit) {
            if (!lineFits(WithDigit(longest.pattern, digit), room, points)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

double ReadoutTextPointSize(double templatePoints, const StaticLineFits& lineFits) {
    const double smallest = templatePoints - kReadoutTextMostPointsSmaller;
    // With a template size of 8, the loop tries 8, 7.5, 7, 6.5, 6 and 5.5. The bound is strict, so
    // 5 is never measured but is returned when none of those fit.
    for (double points = templatePoints; points > smallest; points -= 0.5) {
        if (EveryLineFits(points, lineFits)) {
            return points;
        }
    }
    return smallest;
}
