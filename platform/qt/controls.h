#pragma once

#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/qt/glyph_cache.h"
#include "platform/qt/window_impl.h"

class QStyleOptionButton;

// The controls a dialog template can hold, as widgets of the layer.

// One line of plain text, left-aligned. A text longer than the control is elided
// with "…" and then carried whole in the tooltip; it is never wrapped or cut unseen.
// Drawn from cached glyphs, and repainted only when its text changes.
class StaticText final : public QWidget, public WindowImpl {
public:
    StaticText(QWidget* parent, ControlIdentity identity, const QFont& font, const QString& text);
    QWidget& Widget() override { return *this; }
    void SetText(const QString& text) override;
    QString Text() override { return m_text; }
    bool IsElided() const { return m_line.elided; }
    // What is painted: the text, or its head and "…".
    const QString& ShownText() const { return m_line.shown; }
    qreal ShownWidth() const { return m_line.width; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the text out again; `wasElided` says whether the tooltip may hold a text.
    void Layout(bool wasElided);
    QString m_text;
    std::shared_ptr<GlyphCache> m_glyphs;
    GlyphCache::Line m_line;
};

class StaticIcon final : public QWidget, public WindowImpl {
public:
    StaticIcon(QWidget* parent, ControlIdentity identity, HICON icon);
    QWidget& Widget() override { return *this; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HICON m_icon;
};

// Return and Enter belong to the dialog, which gives them to its default command
// whichever button has the focus. Some desktops' themes make them press the focused
// button; the layer's buttons pass them on to the dialog instead.
template <typename Button>
class LeavesEnterToDialog : public Button {
public:
    using Button::Button;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (IsEnter(*event)) {
            event->ignore();
            return;
        }
        Button::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (IsEnter(*event)) {
            event->ignore();
            return;
        }
        Button::keyReleaseEvent(event);
    }

private:
    static bool IsEnter(const QKeyEvent& event) {
        return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    }
};

// A check box; only an automatic one changes its own mark when clicked, a plain one
// just reports the click and keeps whatever mark the program set.
class CheckBox final : public LeavesEnterToDialog<QCheckBox>, public WindowImpl {
public:
    CheckBox(QWidget* parent, ControlIdentity identity, const QString& text);
    QWidget& Widget() override { return *this; }
    void SetText(const QString& text) override { setText(text); }
    QString Text() override { return text(); }
    // A new mark repaints the mark only, where the style keeps it apart from the label.
    void SetCheck(int check) override;
    int Check() const override { return isChecked() ? BST_CHECKED : BST_UNCHECKED; }
    bool IsAutomatic() const { return m_automatic; }
    // Where the mark is drawn, when the style draws nothing else there.
    std::optional<QRect> MarkDrawnAlone() const;
    // Where the style draws the caption: beside the mark, as far as the control goes.
    QRect CaptionArea() const;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the mark's place was worked out from; the style measures the label's text
    // for it, too slow to repeat for every datagram.
    struct MarkPlace {
        QSize size;
        QString text;
        QFont font;
        const QStyle* style = nullptr;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QRect indicator;            // the style's, where the mark is drawn
        std::optional<QRect> mark;  // what to repaint, when the mark is drawn alone
    };
    MarkPlace PlaceMark() const;
    const MarkPlace& CurrentMarkPlace() const;

    // A mark drawn alone, as the window's pixels show it: the same look drawn over the
    // same pixels gives the same pixels, so a mark seen before is copied, not drawn.
    struct DrawnMark {
        QRect device;  // where, in the window's pixels
        qreal pixelRatio = 1;
        int state = 0;
        QRect indicator;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QImage beneath;  // what was there before
        QImage drawn;    // what was there after
    };
    void PaintMark(QPainter& painter, const QStyleOptionButton& option);

    bool m_automatic;
    mutable std::optional<MarkPlace> m_markPlace;
    std::vector<DrawnMark> m_drawnMarks;  // the newest last
};

class PushButton final : public LeavesEnterToDialog<QPushButton>, public WindowImpl {
public:
    PushButton(QWidget* parent, ControlIdentity identity, const QString& text);
    QWidget& Widget() override { return *this; }
    void SetText(const QString& text) override { setText(text); }
    QString Text() override { return text(); }
    bool IsDefaultButton() const override { return isDefault(); }
    // Where the style draws the caption: inside the frame.
    QRect CaptionArea() const;
};
