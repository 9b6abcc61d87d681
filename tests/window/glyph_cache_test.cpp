#include <gtest/gtest.h>

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <limits>

#include "platform/qt/glyph_cache.h"

namespace {

// A repaint of part of a line draws only the glyphs the cache says can reach that
// part: every glyph whose ink touches it must be among them, wherever the part lies,
// also for glyphs whose ink leaves their cell (the j's hook, the oblique f).
TEST(GlyphCacheTest, GlyphsReachingHoldEveryGlyphWhoseInkReaches) {
    for (const char* style : {"Condensed", "Condensed Oblique"}) {
        QFont font(QStringLiteral("DejaVu Sans Condensed"));
        font.setStyleName(QString::fromLatin1(style));
        font.setPointSizeF(7.5);
        GlyphCache cache(font);
        for (const char* text : {"Speed: 287.654315 kmh", "jjjj ffff", "Car: \xc6\x92j\xc6\x92"}) {
            SCOPED_TRACE(testing::Message() << style << ": " << text);
            const GlyphCache::Line line =
                cache.Layout(QString::fromUtf8(text), std::numeric_limits<qreal>::max());
            const QList<quint32> indexes = line.glyphs.glyphIndexes();
            const QList<QPointF> positions = line.glyphs.positions();
            for (qreal left = -4; left < line.width + 4; left += 0.25) {
                const QList<QPointF> drawn = cache.GlyphsReaching(line, left, left + 1).positions();
                for (qsizetype i = 0; i < indexes.size(); ++i) {
                    const QRectF ink =
                        cache.RawFont().boundingRect(indexes[i]).translated(positions[i].x(), 0);
                    if (!ink.isEmpty() && ink.left() < left + 1 && ink.right() > left) {
                        EXPECT_TRUE(drawn.contains(positions[i]))
                            << "glyph " << i << " reaches [" << left << ", " << left + 1 << ")";
                    }
                }
                EXPECT_LE(drawn.size(), 6) << "only the glyphs near the part are drawn";
            }
        }
    }
}

}  // namespace
