#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStringView>
#include <array>
#include <memory>
#include <optional>

// Single lines of plain text laid out from glyphs looked up once per character.
// A readout line changes a hundred times a second but only ever holds a few dozen
// distinct characters, so shaping each new text again would be wasted work.
class GlyphCache {
public:
    explicit GlyphCache(const QFont& font);

    // One laid-out line: what to draw, and the text it shows.
    struct Line {
        QGlyphRun glyphs;
        QString shown;  // the text, or its head and "…" when it was too wide
        qreal width = 0;
        bool elided = false;
    };

    // Lays `text` out from x = 0 on the baseline; a text wider than `maxWidth` is
    // cut after the last character that leaves room for "…".
    Line Layout(const QString& text, qreal maxWidth);

    // Where drawing `after` over `before` can change pixels, as [left, right) along
    // the baseline: from the first glyph that differs to the last, widened by the
    // furthest any glyph's ink reaches out of its cell. Empty when both draw the
    // same glyphs at the same places.
    struct Span {
        qreal left = 0;
        qreal right = 0;
    };
    std::optional<Span> ChangedSpan(const Line& before, const Line& after) const;

    // The glyphs of `line` whose ink can reach into [left, right) along the baseline:
    // all a repaint of that part of the line needs to draw.
    QGlyphRun GlyphsReaching(const Line& line, qreal left, qreal right) const;

    qreal Ascent() const { return m_font.ascent(); }
    qreal Height() const { return m_font.ascent() + m_font.descent(); }

    // The font this draws with.
    const QRawFont& RawFont() const { return m_font; }

    // One cache per font, shared by every control drawing with it.
    static std::shared_ptr<GlyphCache> For(const QFont& font);

private:
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
        bool known = false;
    };
    // By value: a reference into the table of other characters would not survive
    // the next character added to it.
    Glyph GlyphFor(char16_t character);
    void NoteInk(const Glyph& glyph);

    QRawFont m_font;
    std::array<Glyph, 256> m_latin1;
    QHash<char16_t, Glyph> m_other;
    // Of every glyph looked up so far: how far its ink reaches left of its origin
    // and right of its advance.
    qreal m_leftOverhang = 0;
    qreal m_rightOverhang = 0;
};
