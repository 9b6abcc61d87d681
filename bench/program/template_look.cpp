#include "bench/program/template_look.h"

#include <QFontMetrics>
#include <QString>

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

TemplateLook TemplateLook::Of(const DialogTemplate& layout) {
    const QFont dialogFont = DialogFont(layout.fontPointSize);
    return {dialogFont, ReadoutFont(layout.fontPointSize), BaseUnitsOf(dialogFont)};
}

QRect TemplateLook::Place(const RECT& dialogUnits) const {
    const RECT pixels = MapDialogRect(dialogUnits, units);
    return {pixels.left, pixels.top, pixels.Width(), pixels.Height()};
}
