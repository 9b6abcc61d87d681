#include "platform/qt/controls_qt.h"

#include <QAccessible>
#include <QPainter>

#include "platform/qt/icons.h"

StaticText::StaticText(QWidget* parent, const QFont& font, const QString& text)
    : QWidget(parent), m_text(text) {
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    Elide();
}

void StaticText::SetText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    Elide();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void StaticText::Elide() {
    m_shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    setToolTip(IsElided() ? m_text : QString());
}

void StaticText::resizeEvent(QResizeEvent* /*event*/) {
    Elide();
}

void StaticText::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_shown);
}

StaticIcon::StaticIcon(QWidget* parent, HICON icon) : QWidget(parent), m_icon(icon) {
    setFocusPolicy(Qt::NoFocus);
}

void StaticIcon::paintEvent(QPaintEvent* /*event*/) {
    if (m_icon != nullptr) {
        QPainter painter(this);
        const int size = GetSystemMetrics(SM_CXICON);
        painter.drawPixmap(0, 0, m_icon->icon.pixmap(size, size));
    }
}

CheckBox::CheckBox(QWidget* parent, const QString& text, bool automatic)
    : QCheckBox(text, parent), m_automatic(automatic) {}

void CheckBox::nextCheckState() {
    if (m_automatic) {
        QCheckBox::nextCheckState();
    }
}

PushButton::PushButton(QWidget* parent, const QString& text, bool isDefault)
    : QPushButton(text, parent) {
    setDefault(isDefault);
    setAutoDefault(false);
}
