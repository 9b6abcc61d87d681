#include "platform/qt/dialog_fonts.h"

#include <QFontMetrics>
#include <QString>
#include <array>
#include <limits>

#include "platform/common/readout_text_font.h"
#include "platform/qt/glyph_cache.h"
#include "platform/qt/qt_text.h"

namespace {

bool IsShellDialogFont(const QString& family) {
    static const std::array<QString, 3> kShellFamilies = {QStringLiteral("MS Shell Dlg"),
                                                          QStringLiteral("MS Shell Dlg 2"),
                                                          QStringLiteral("MS Sans Serif")};
    for (const QString& shell : kShellFamilies) {
        if (family.compare(shell, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

constexpr char kCondensedFamily[] = "DejaVu Sans Condensed";

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromFont(width52, metrics.height());
}

DialogFonts ResolveDialogFonts(std::u16string_view family, int pointSize) {
    const QString requested = ToQString(family);
    QFont dialog =
        IsShellDialogFont(requested) ? QFont(QStringLiteral("Sans Serif")) : QFont(requested);
    dialog.setStyleHint(QFont::SansSerif);
    dialog.setPointSize(pointSize);

    const DialogBaseUnits units = BaseUnitsOf(dialog);
    QFont staticText(QString::fromLatin1(kCondensedFamily));
    staticText.setStyleHint(QFont::SansSerif);
    const QString widest = ToQString(kWidestReadoutLine);
    const int room = MulDiv(kWidestReadoutLineDialogUnits, units.x, 4);
    constexpr qreal kNoLimit = std::numeric_limits<qreal>::infinity();  // never elided
    // Measured as the texts are drawn, from the glyph cache's advances: the lines are
    // never shaped, so neither is this face at start-up.
    staticText.setPointSizeF(ReadoutTextPointSize(pointSize, [&](double points) {
        QFont candidate = staticText;
        candidate.setPointSizeF(points);
        return GlyphCache(candidate).Layout(widest, kNoLimit).width <= room;
    }));

    return {dialog, staticText, units};
}
