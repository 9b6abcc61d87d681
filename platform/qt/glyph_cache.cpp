/*
 * Lays single lines out by looking up each character's glyph index and advance once, in a
 * 256-entry table for Latin-1 or a hash for the rest, and placing the glyphs side by side with no
 * shaping. Every lookup can widen the cache's overhang figures. ChangedSpan and GlyphsReaching use
 * them to turn a pair of Lines into the strip a repaint must cover and the glyphs it must draw.
 * For hands out one cache per font key while some caller still holds it, so controls with the same
 * font share their lookups and overhangs.
 */
#include "platform/qt/glyph_cache.h"

#include <QList>
#include <QPointF>
#include <algorithm>
#include <map>

namespace {
constexpr char16_t kEllipsis = u'\u2026';
}

GlyphCache::GlyphCache(const QFont& font) : m_font(QRawFont::fromFont(font)) {}

GlyphCache::Glyph GlyphCache::GlyphFor(char16_t character) {
    // Characters below 256 index the array directly; any other is added to the hash on first use,
    // default-constructed with known false.
    Glyph& glyph = character < m_latin1.size() ? m_latin1[character] : m_other[character];
    if (!glyph.known) {
        const QChar asChar(character);
        const QList<quint32> indexes = m_font.glyphIndexesForString(QString(asChar));
        // When the font gives no index, the glyph keeps index 0 and advance 0 but is still marked
        // known, so the lookup is not repeated.
        if (!indexes.isEmpty()) {
            glyph.index = indexes.front();
            const QList<QPointF> advances = m_font.advancesForGlyphIndexes(indexes);
            glyph.advance = advances.isEmpty() ? 0 : advances.front().x();
            // Only glyphs actually looked up widen the overhangs, so the overhangs grow as new
            // characters appear and never shrink.
            NoteInk(glyph);
        }
        glyph.known = true;
    }
    return glyph;
}

void GlyphCache::NoteInk(const Glyph& glyph) {
    const QRectF ink = m_font.boundingRect(glyph.index);
    // A glyph with no ink, such as a space, leaves the overhangs alone.
    if (ink.isEmpty()) {
        return;
    }
    // Ink starting 1.5 left of the origin gives a left overhang of 1.5; ink ending at 7 with an
    // advance of 6 gives a right overhang of 1.
    m_leftOverhang = std::max(m_leftOverhang, -ink.left());
    m_rightOverhang = std::max(m_rightOverhang, ink.right() - glyph.advance);
}

std::optional<GlyphCache::Span> GlyphCache::ChangedSpan(const Line& before,
                                                        const Line& after) const {
    const QList<quint32> beforeIndexes = before.glyphs.glyphIndexes();
    const QList<quint32> afterIndexes = after.glyphs.glyphIndexes();
    const QList<QPointF> beforePositions = before.glyphs.positions();
    const QList<QPointF> afterPositions = after.glyphs.positions();
    const qsizetype common = std::min(beforeIndexes.size(), afterIndexes.size());
    qsizetype first = 0;
    // Walks the shared head while both glyph and position match, so a glyph shifted by an earlier
    // change of width counts as changed.
    while (first < common && beforeIndexes[first] == afterIndexes[first] &&
           beforePositions[first] == afterPositions[first]) {
        ++first;
    }
    if (first == beforeIndexes.size() && first == afterIndexes.size()) {
        return std::nullopt;
    }
    // The same glyphs at the same places at the end, such as a unit after the
    // digits, are left as they are too.
    qsizetype beforeEnd = beforeIndexes.size();
    qsizetype afterEnd = afterIndexes.size();
    // The tail is trimmed only down to first, so it never overlaps the head already matched.
    while (beforeEnd > first && afterEnd > first &&
           beforeIndexes[beforeEnd - 1] == afterIndexes[afterEnd - 1] &&
           beforePositions[beforeEnd - 1] == afterPositions[afterEnd - 1]) {
        --beforeEnd;
        --afterEnd;
    }
    // If before ran out at first, after must still have a glyph there, because both ending at
    // first returned above.
    const qreal start =
        first < beforePositions.size() ? beforePositions[first].x() : afterPositions[first].x();
    // With no matching tail the span runs to the wider of the two widths, so removed glyphs are
    // covered as well. For example, "12.5 V" against "13.5 V" with equal advances differ only at
    // index 1, so the span runs from position 1 to position 2.
    const qreal end = beforeEnd < beforePositions.size() ? beforePositions[beforeEnd].x()
                                                         : std::max(before.width, after.width);
    // The overhangs widen the span so that ink spilling past the changed cells is repainted too.
    return Span{start - m_leftOverhang, end + m_rightOverhang};
}

QGlyphRun GlyphCache::GlyphsReaching(const Line& line, qreal left, qreal right) const {
    const QList<QPointF> positions = line.glyphs.positions();
    const qsizetype count = positions.size();
    // A glyph's cell ends at the next glyph's origin; the last cell ends at the line width.
    const auto cellEnd = [&](qsizetype i) {
        return i + 1 < count ? positions[i + 1].x() : line.width;
    };
    // A pixel beyond the ink's furthest reach, for its anti-aliased edge.
    qsizetype first = 0;
    // Drops leading glyphs whose cell, plus the right overhang and one pixel, ends at or before
    // left.
    while (first < count && cellEnd(first) + m_rightOverhang + 1 <= left) {
        ++first;
    }
    qsizetype end = count;
    // Drops trailing glyphs whose origin, less the left overhang and one pixel, lies at or past
    // right.
    while (end > first && positions[end - 1].x() - m_leftOverhang - 1 >= right) {
        --end;
    }
    // When nothing is dropped, the line's own run is returned unchanged.
    if (first == 0 && end == count) {
        return line.glyphs;
    }
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setGlyphIndexes(line.glyphs.glyphIndexes().mid(first, end - first));
    run.setPositions(positions.mid(first, end - first));
    return run;
}

GlyphCache::Line GlyphCache::Layout(const QString& text, qreal maxWidth) {
    Line line;
    QList<quint32> indexes;
    QList<QPointF> positions;
    // The one extra slot is for an ellipsis that eliding may append.
    indexes.reserve(text.size() + 1);
    positions.reserve(text.size() + 1);

    qreal x = 0;
    // Each UTF-16 code unit gets its own glyph at the sum of the advances before it, with no
    // kerning.
    for (const QChar character : text) {
        const Glyph glyph = GlyphFor(character.unicode());
        indexes.append(glyph.index);
        positions.append(QPointF(x, 0));
        x += glyph.advance;
    }
    if (x > maxWidth) {
        // Keep the longest head that leaves room for the ellipsis.
        const Glyph ellipsis = GlyphFor(kEllipsis);
        const auto endOfHead = [&](qsizetype kept) {
            return kept < positions.size() ? positions[kept].x() : x;
        };
        qsizetype kept = indexes.size();
        // With advances 10, 10, 10, a maxWidth of 25 and an ellipsis of 8, kept 3 needs 38, kept 2
        // needs 28 and kept 1 needs 18, which fits. So one character stays and the ellipsis goes
        // at x 10. If even the ellipsis alone does not fit, kept reaches 0.
        while (kept > 0 && endOfHead(kept) + ellipsis.advance > maxWidth) {
            --kept;
        }
        const qreal ellipsisX = endOfHead(kept);
        indexes.resize(kept);
        positions.resize(kept);
        indexes.append(ellipsis.index);
        positions.append(QPointF(ellipsisX, 0));
        // text.left counts code units, matching one glyph per unit.
        line.shown = text.left(kept) + QChar(kEllipsis);
        line.width = ellipsisX + ellipsis.advance;
        line.elided = true;
    } else {
        line.shown = text;
        line.width = x;
    }
    line.glyphs.setRawFont(m_font);
    line.glyphs.setGlyphIndexes(indexes);
    line.glyphs.setPositions(positions);
    return line;
}

std::shared_ptr<GlyphCache> GlyphCache::For(const QFont& font) {
    // Weak pointers let a cache die with its last holder, so a later request builds a fresh one.
    // Expired entries stay in the map until their key is asked for again.
    static std::map<QString, std::weak_ptr<GlyphCache>> caches;
    const QString key = font.key();
    std::shared_ptr<GlyphCache> cache = caches[key].lock();
    if (!cache) {
        cache = std::make_shared<GlyphCache>(font);
        caches[key] = cache;
    }
    return cache;
}
