#include "platform/qt/controls.h"

#include <QAccessible>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qt/icons.h"

StaticText::StaticText(QWidget* parent, ControlIdentity identity, const QFont& font,
                       const QString& text)
    : QWidget(parent), WindowImpl(identity), m_text(text), m_glyphs(GlyphCache::For(font)) {
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    // It paints every pixel itself, so the dialog beneath need not be repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Layout(false);
}

void StaticText::SetText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    const GlyphCache::Line before = m_line;  // shares the glyphs: nothing copied
    Layout(before.elided);
    // Only the changed part of a line is drawn again: a readout's label, leading
    // digits and unit stay, and so the pixels drawn and sent to the display are fewer.
    if (const auto span = m_glyphs->ChangedSpan(before, m_line)) {
        const int left = std::max(0, static_cast<int>(std::floor(span->left)) - 1);
        const int right = std::min(width(), static_cast<int>(std::ceil(span->right)) + 1);
        update(left, 0, right - left, height());
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void StaticText::Layout(bool wasElided) {
    m_line = m_glyphs->Layout(m_text, width());
    if (m_line.elided || wasElided) {
        setToolTip(m_line.elided ? m_text : QString());
    }
}

void StaticText::resizeEvent(QResizeEvent* /*event*/) {
    Layout(m_line.elided);
}

void StaticText::paintEvent(QPaintEvent* event) {
    // Usually only the changed digits are repainted: only the glyphs that can reach
    // them are drawn.
    const QRect area = event->rect();
    QPainter painter(this);
    painter.fillRect(area, palette().window());
    painter.setPen(palette().windowText().color());
    painter.drawGlyphRun(QPointF(0, qRound(m_glyphs->Ascent())),
                         m_glyphs->GlyphsReaching(m_line, area.left(), area.right() + 1));
}

StaticIcon::StaticIcon(QWidget* parent, ControlIdentity identity, HICON icon)
    : QWidget(parent), WindowImpl(identity), m_icon(icon) {
    setFocusPolicy(Qt::NoFocus);
}

void StaticIcon::paintEvent(QPaintEvent* /*event*/) {
    if (m_icon != nullptr) {
        QPainter painter(this);
        const int size = GetSystemMetrics(SM_CXICON);
        painter.drawPixmap(0, 0, m_icon->icon.pixmap(size, size));
    }
}

CheckBox::CheckBox(QWidget* parent, ControlIdentity identity, const QString& text)
    : LeavesEnterToDialog(text, parent),
      WindowImpl(identity),
      m_automatic((identity.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {}

void CheckBox::nextCheckState() {
    if (m_automatic) {
        QCheckBox::nextCheckState();
    }
}

void CheckBox::SetCheck(int check) {
    const bool checked = check == BST_CHECKED;
    if (checked == isChecked()) {
        return;
    }
    const std::optional<QRect> mark = MarkDrawnAlone();
    if (!mark || !updatesEnabled()) {
        setChecked(checked);
        return;
    }
    // The toolkit repaints the whole control, label and all, for a new mark; a
    // readout's marks may all change on every datagram, and the label never does.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setChecked(checked);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(*mark);
}

std::optional<QRect> CheckBox::MarkDrawnAlone() const {
    return CurrentMarkPlace().mark;
}

QRect CheckBox::CaptionArea() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
}

const CheckBox::MarkPlace& CheckBox::CurrentMarkPlace() const {
    const bool same = m_markPlace && m_markPlace->size == size() && m_markPlace->text == text() &&
                      m_markPlace->font == font() && m_markPlace->style == style() &&
                      m_markPlace->direction == layoutDirection();
    if (!same) {
        m_markPlace = PlaceMark();
    }
    return *m_markPlace;
}

CheckBox::MarkPlace CheckBox::PlaceMark() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QStyle& style = *this->style();
    MarkPlace place{size(),
                    text(),
                    font(),
                    &style,
                    layoutDirection(),
                    style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, this),
                    std::nullopt};
    // A pixel round the mark for anti-aliased edges, clear of the label's ink and the
    // focus frame, so that the mark drawn alone is the mark the whole control shows.
    const QRect mark = place.indicator.adjusted(-1, -1, 1, 1);
    const QRect label =
        style.subElementRect(QStyle::SE_CheckBoxContents, &option, this).adjusted(-1, 0, 1, 0);
    const QRect focus = style.subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this);
    if (!mark.intersects(label) && !mark.intersects(focus)) {
        place.mark = mark & rect();
    }
    return place;
}

void CheckBox::paintEvent(QPaintEvent* event) {
    const MarkPlace& place = CurrentMarkPlace();
    if (!place.mark || !place.mark->contains(event->rect())) {
        QCheckBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = place.indicator;
    PaintMark(painter, option);
}

void CheckBox::PaintMark(QPainter& painter, const QStyleOptionButton& option) {
    const auto drawDirectly = [&] {
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    };
    // The pixels this paint may change: the window's own image, clipped to one
    // rectangle. Anything else is drawn as the style draws it.
    QPaintDevice* device =
        painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
    const QRegion clip =
        painter.paintEngine() != nullptr ? painter.paintEngine()->systemClip() : QRegion();
    if (device == nullptr || device->devType() != QInternal::Image || clip.rectCount() != 1) {
        drawDirectly();
        return;
    }
    auto& window = *static_cast<QImage*>(device);
    const QRect area = clip.boundingRect();
    // Written in place below, so it must not share its pixels with another image.
    if (!window.rect().contains(area) || window.depth() % 8 != 0 || !window.isDetached()) {
        drawDirectly();
        return;
    }
    const QImage beneath = window.copy(area);
    const qint64 paletteKey = option.palette.cacheKey();
    const int state = static_cast<int>(option.state);
    for (auto seen = m_drawnMarks.begin(); seen != m_drawnMarks.end(); ++seen) {
        if (seen->device == area && seen->pixelRatio == window.devicePixelRatio() &&
            seen->state == state && seen->indicator == option.rect && seen->palette == paletteKey &&
            seen->style == style() && seen->direction == option.direction &&
            seen->beneath == beneath) {
            const qsizetype rowBytes = static_cast<qsizetype>(area.width()) * window.depth() / 8;
            const qsizetype offset = static_cast<qsizetype>(area.left()) * window.depth() / 8;
            for (int row = 0; row < area.height(); ++row) {
                std::memcpy(window.scanLine(area.top() + row) + offset,
                            seen->drawn.constScanLine(row), static_cast<std::size_t>(rowBytes));
            }
            std::rotate(seen, seen + 1, m_drawnMarks.end());
            return;
        }
    }
    drawDirectly();
    // Marks on and off, in the window active or not.
    constexpr std::size_t kKept = 4;
    if (m_drawnMarks.size() == kKept) {
        m_drawnMarks.erase(m_drawnMarks.begin());
    }
    m_drawnMarks.push_back({area, window.devicePixelRatio(), state, option.rect, paletteKey,
                            style(), option.direction, beneath, window.copy(area)});
}

PushButton::PushButton(QWidget* parent, ControlIdentity identity, const QString& text)
    : LeavesEnterToDialog(text, parent), WindowImpl(identity) {
    setDefault((identity.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    setAutoDefault(false);
}

QRect PushButton::CaptionArea() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}
