/*
 * Builds the dialog's static texts, static icons, check boxes and push buttons, each also a
 * WindowImpl carrying the template control's identity. A static text lays its line out through a
 * glyph cache shared per font, keeps the result in m_line, and lays it out again whenever its text
 * or width changes; painting only draws that stored line. A check box changes its own mark only
 * when its template style is automatic, and a push button is the default only when its template
 * style says so.
 */
#include "platform/qt/controls_qt.h"

#include <QAccessible>
#include <QPainter>

#include "platform/qt/accessibility.h"
#include "platform/qt/icons.h"

StaticText::StaticText(QWidget* parent, ControlIdentity identity, const QFont& font,
                       const QString& text)
    : QWidget(parent), WindowImpl(identity), m_text(text), m_glyphs(GlyphCache::For(font)) {
    // The glyph cache comes from this same font, so the widget's font and its measured glyphs
    // agree.
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    // It paints every pixel itself, so the dialog beneath need not be repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Laid out at whatever width the widget has before the dialog sets its geometry; resizeEvent
    // lays it out again at the real width.
    Layout();
}

void StaticText::SetText(const QString& text) {
    // An unchanged text causes no layout, repaint or accessibility event.
    if (text == m_text) {
        return;
    }
    m_text = text;
    Layout();
    update();
    // The name-change event lets screen readers announce the new text.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void StaticText::Layout() {
    const bool wasElided = m_line.elided;
    m_line = m_glyphs->Layout(m_text, width());
    // The tooltip is set to the whole text while it is elided and cleared once it fits again; a
    // text that was never elided leaves the tooltip alone.
    if (m_line.elided || wasElided) {
        setToolTip(m_line.elided ? m_text : QString());
    }
}

void StaticText::resizeEvent(QResizeEvent* /*event*/) {
    Layout();
}

void StaticText::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The background is filled first because the widget is marked opaque, so nothing beneath shows
    // through.
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().windowText().color());
    // The baseline sits at the rounded ascent, so the tops of the glyphs start at the widget's top
    // edge.
    painter.drawGlyphRun(QPointF(0, qRound(m_glyphs->Ascent())), m_line.glyphs);
}

StaticIcon::StaticIcon(QWidget* parent, ControlIdentity identity, HICON icon)
    : QWidget(parent), WindowImpl(identity), m_icon(icon) {
    setFocusPolicy(Qt::NoFocus);
}

void StaticIcon::paintEvent(QPaintEvent* /*event*/) {
    // A null icon paints nothing.
    if (m_icon != nullptr) {
        QPainter painter(this);
        const int size = GetSystemMetrics(SM_CXICON);
        painter.drawPixmap(0, 0, m_icon->icon.pixmap(size, size));
    }
}

CheckBox::CheckBox(QWidget* parent, ControlIdentity identity, const QString& text)
    : LeavesEnterToDialog(text, parent),
      WindowImpl(identity),
      m_automatic((identity.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    RegisterAccessible(*this);
}

// Qt calls this on a click before emitting clicked; skipping it keeps the mark but still lets the
// click reach the dialog.
void CheckBox::nextCheckState() {
    if (m_automatic) {
        QCheckBox::nextCheckState();
    }
}

PushButton::PushButton(QWidget* parent, ControlIdentity identity, const QString& text)
    : LeavesEnterToDialog(text, parent), WindowImpl(identity) {
    setDefault((identity.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    // With auto-default off, a push button does not become the default just by taking the focus,
    // so the template's default stays in force.
    setAutoDefault(false);
}
