// dashmere-plain-qt: the straightforward Qt port of the main window, kept as a
// yardstick. It lays the template out as the main window does: the desktop's sans
// serif for the dialog and its base units, a condensed face half a point smaller
// for the readout texts, so that both programs draw the same glyphs.
#include <QFontMetrics>

#include "bench/program/widgets_port.h"
#include "platform/dialog_units.h"

namespace {

QFont DialogFont(int pointSize) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QFont ReadoutFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize - 0.5);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromFont(width52, metrics.height());
}

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetsPort(argc, argv, "dashmere-plain-qt", [](const DialogTemplate& layout) {
        const QFont dialogFont = DialogFont(layout.fontPointSize);
        const DialogBaseUnits units = BaseUnitsOf(dialogFont);
        return WidgetsPortLook{
            .titleSuffix = QStringLiteral(" (plain Qt)"),
            .dialogFont = dialogFont,
            .readoutFont = ReadoutFont(layout.fontPointSize),
            .place =
                [units](const RECT& dialogUnits) {
                    const RECT pixels = MapDialogRect(dialogUnits, units);
                    return QRect(pixels.left, pixels.top, pixels.Width(), pixels.Height());
                },
            .timerType = Qt::PreciseTimer,
        };
    });
}
