// dashmere-naive-qt: the port a newcomer to the toolkit would write, kept as a
// yardstick beside dashmere-plain-qt: the template's rectangles at two pixels per
// dialog unit, no font set and the toolkit's defaults left alone.
#include "bench/program/widgets_port.h"

namespace {

constexpr int kPixelsPerDialogUnit = 2;

QRect Scaled(const RECT& dialogUnits) {
    return {dialogUnits.left * kPixelsPerDialogUnit, dialogUnits.top * kPixelsPerDialogUnit,
            (dialogUnits.right - dialogUnits.left) * kPixelsPerDialogUnit,
            (dialogUnits.bottom - dialogUnits.top) * kPixelsPerDialogUnit};
}

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetsPort(argc, argv, "dashmere-naive-qt", [](const DialogTemplate&) {
        WidgetsPortLook look;
        look.titleSuffix = QStringLiteral(" (naive Qt)");
        look.place = Scaled;
        return look;
    });
}
