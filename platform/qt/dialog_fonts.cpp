/*
 * Resolves the fonts a dialog template asks for and the dialog base units they give. The shell
 * dialog font families map to the desktop's sans-serif, static texts get their own narrower face,
 * and that face's size can be chosen by an application rule that measures candidate lines at
 * candidate sizes. The base units always come from the dialog font, and static-text widths are
 * measured against them.
 */
#include "platform/qt/dialog_fonts.h"

#include <QFontMetrics>
#include <QString>
#include <array>
#include <limits>
#include <optional>

#include "platform/qt/glyph_cache.h"
#include "platform/qt/qt_text.h"

namespace {

bool IsShellDialogFont(const QString& family) {
    static const std::array<QString, 3> kShellFamilies = {QStringLiteral("MS Shell Dlg"),
                                                          QStringLiteral("MS Shell Dlg 2"),
                                                          QStringLiteral("MS Sans Serif")};
    for (const QString& shell : kShellFamilies) {
        // The match is case-insensitive, so "ms shell dlg" counts as a shell family.
        if (family.compare(shell, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The width of the 52 Latin letters and the line height are what BaseUnitsFromFont turns into
    // base units.
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromFont(width52, metrics.height());
}

DialogFonts ResolveDialogFonts(std::u16string_view family, int pointSize,
                               StaticTextPointSize staticTextSize) {
    const QString requested = ToQString(family);
    QFont dialog = IsShellDialogFont(requested) ? QFont(QString::fromLatin1(kDesktopSansFamily))
                                                : QFont(requested);
    dialog.setStyleHint(QFont::SansSerif);
    dialog.setPointSize(pointSize);

    // The units are taken from the dialog font before the static-text font is settled, so static
    // texts never change the dialog's layout.
    const DialogBaseUnits units = BaseUnitsOf(dialog);
    QFont staticText(QString::fromLatin1(kStaticTextFamily));
    staticText.setStyleHint(QFont::SansSerif);
    staticText.setPointSize(pointSize);
    // Without a rule, static texts keep the template's point size.
    if (staticTextSize != nullptr) {
        constexpr qreal kNoLimit = std::numeric_limits<qreal>::infinity();  // never elided
        // Measured as the texts are drawn, from the glyph cache's advances: the lines
        // are never shaped, so neither is this face at start-up. The rule asks about
        // many lines at each size in turn, so one cache serves a size.
        std::optional<GlyphCache> measured;
        double measuredPoints = 0;
        staticText.setPointSizeF(staticTextSize(
            pointSize, [&](std::u16string_view line, int widthDialogUnits, double points) {
                // The cache is built again only when the rule moves to a new size, so asking about
                // many lines at one size reuses it.
                if (!measured || measuredPoints != points) {
                    QFont candidate = staticText;
                    candidate.setPointSizeF(points);
                    measured.emplace(candidate);
                    measuredPoints = points;
                }
                // A line fits when its unelided width is at most the rectangle's width in pixels,
                // converted with the dialog's base units.
                return measured->Layout(ToQString(line), kNoLimit).width <=
                       HorizontalPixels(widthDialogUnits, units);
            }));
    }

    // The caption font starts as the dialog font; FitCaptions replaces it once the controls exist.
    return {dialog, dialog, staticText, units};
}
