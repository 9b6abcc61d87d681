/*
 * Measures captions as they are drawn, with access-key marks removed, and chooses one font size
 * for all of a dialog's captions so that each fits its text area.
 */
#include "platform/qt/caption_font.h"

#include <QFontMetricsF>
#include <algorithm>

namespace {

QString WithoutAccessKeyMarks(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone '&' at the end is kept, because no character follows it to be marked.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;  // the marked character, or the second "&" of "&&"
        }
        shown += text[i];
    }
    return shown;
}

}  // namespace

qreal CaptionExtent(const QFontMetricsF& metrics, const QString& text) {
    const QString shown = WithoutAccessKeyMarks(text);
    // The ink can reach past the advance, for example on a slanted last glyph.
    return std::max(metrics.horizontalAdvance(shown), metrics.boundingRect(shown).right());
}

QFont FitCaptionFont(const QFont& dialog, std::span<const CaptionRoom> captions,
                     const QPaintDevice& device) {
    const double largest = dialog.pointSizeF();
    const double smallest = largest - kCaptionMostPointsSmaller;
    QFont candidate = dialog;
    // For a 9-point dialog this tests 9, 8.5, 8 and 7.5; 7, the smallest, is not tested but is
    // returned below.
    for (double points = largest; points > smallest; points -= 0.5) {
        candidate.setPointSizeF(points);
        const QFontMetricsF metrics(candidate, &device);
        const bool allFit = std::all_of(captions.begin(), captions.end(), [&](const auto& caption) {
            // The + 1 makes the ink end at least a pixel before the text area does.
            return CaptionExtent(metrics, caption.text) + 1 <= caption.width;
        });
        if (allFit) {
            return candidate;
        }
    }
    candidate.setPointSizeF(smallest);
    return candidate;
}
