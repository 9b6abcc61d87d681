// dashmere-qt-floor: about the least a Qt Widgets program can do per tick to show
// the same changes, kept as a yardstick of the toolkit's floor. One widget draws
// the whole readout: it keeps each line's glyphs, and per accepted datagram asks
// for one repaint of just the changed spans of the lines and the changed marks.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/program/template_look.h"
#include "bench/program/widgets_port.h"
#include "platform/async_socket.h"
#include "platform/qt/glyph_cache.h"
#include "readout/gauge_readout.h"
#include "resources/resource_ids.h"
#include "telemetry/gauge_receiver.h"
#include "ui/readout_controls.h"

namespace {

// The length is passed explicitly, so the view need not end in a null character.
QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class FloorWindow : public QWidget {
public:
    // Each readout line's template text is laid out into glyphs once, and each mark's indicator
    // and label rectangles are taken from the style once, so Tick and paintEvent only compare and
    // draw. The receiver is opened before the timer starts, so the first tick already has a socket
    // to poll.
    FloorWindow(const DialogTemplate& layout, const TemplateLook& look)
        : m_glyphs(GlyphCache::For(look.readoutFont)) {
        setFont(look.dialogFont);
        setWindowTitle(ToQString(layout.caption) + QStringLiteral(" (Qt floor)"));
        setFixedSize(look.Place(layout.bounds).size());
        // Everything is drawn in paintEvent from the background up.
        setAttribute(Qt::WA_OpaquePaintEvent);

        // Controls whose id is in neither kLineControls nor kMarkControls are skipped, since this
        // window draws only readout lines and marks; a slot that no control matches keeps an empty
        // place.
        for (const DialogControl& control : layout.controls) {
            const QRect place = look.Place(control.bounds);
            for (const auto& [line, id] : kLineControls) {
                if (id == control.id) {
                    LineSlot& slot = m_lines[static_cast<std::size_t>(line)];
                    slot.place = place;
                    slot.line = m_glyphs->Layout(ToQString(control.text), place.width());
                }
            }
            for (const auto& [mark, id] : kMarkControls) {
                if (id == control.id) {
                    MarkSlot& slot = m_marks[static_cast<std::size_t>(mark)];
                    slot.caption = ToQString(control.text);
                    // The style splits the control's whole rectangle into an indicator area and a
                    // label area; only those two are kept, both for drawing and as the areas Tick
                    // marks dirty.
                    QStyleOptionButton option = MarkOption(place, slot);
                    slot.indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option);
                    slot.label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option);
                }
            }
        }

        OpenGaugeReceiver(m_socket);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(kPollTimerPeriodMs);
    }

protected:
    // With WA_OpaquePaintEvent set, Qt does not clear the background, so every dirty rectangle is
    // filled with the window brush first; without that fill, old glyphs would show through the new
    // ones.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRegion& dirty = event->region();
        for (const QRect& part : dirty) {
            painter.fillRect(part, palette().window());
        }
        painter.setPen(palette().windowText().color());
        for (const LineSlot& slot : m_lines) {
            // A line is drawn only over the bounding box of its dirty part; a line outside the
            // dirty region is skipped entirely.
            const QRect part = dirty.intersected(slot.place).boundingRect();
            if (part.isEmpty()) {
                continue;
            }
            // Each part drawn clipped to its own rectangle: what lies outside the
            // changed spans is never touched.
            painter.setClipRect(part);
            // QRect::right() is left plus width minus one, hence the +1. Example: place.left() 100
            // and a part spanning x 130 to 149 give the line-relative range 30 to 50.
            const qreal left = part.left() - slot.place.left();
            const qreal right = part.right() + 1 - slot.place.left();
            // The run starts at the line's origin with its baseline at top plus Ascent, so glyphs
            // land where the full line would put them, and the clip keeps pixels outside the part
            // untouched.
            painter.drawGlyphRun(QPointF(slot.place.left(), slot.place.top() + m_glyphs->Ascent()),
                                 m_glyphs->GlyphsReaching(slot.line, left, right));
        }
        // setClipRect replaces the previous clip, so each indicator and label is clipped to its
        // own rectangle alone.
        for (const MarkSlot& slot : m_marks) {
            if (dirty.intersects(slot.indicator)) {
                painter.setClipRect(slot.indicator);
                QStyleOptionButton option = MarkOption(slot.indicator, slot);
                style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
            }
            if (dirty.intersects(slot.label)) {
                painter.setClipRect(slot.label);
                painter.drawText(slot.label, Qt::AlignLeft | Qt::AlignVCenter, slot.caption);
            }
        }
    }

private:
    struct LineSlot {
        QRect place;
        GlyphCache::Line line;
    };
    struct MarkSlot {
        QString caption;
        QRect indicator;
        QRect label;
        bool on = false;
    };

    // initFrom takes the widget's palette, font and state; only the on or off state comes from the
    // slot.
    QStyleOptionButton MarkOption(const QRect& place, const MarkSlot& slot) const {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = place;
        option.text = slot.caption;
        option.state |= slot.on ? QStyle::State_On : QStyle::State_Off;
        return option;
    }

    // Polls once per timer period and returns at once when no datagram is waiting. Otherwise every
    // line is laid out again and compared with its held layout, each changed mark adds its
    // indicator, and a single update with the union lets Qt paint it all in one paintEvent.
    void Tick() {
        const auto packet = PollGaugePacket(m_socket, m_senderAddress, m_senderPort);
        if (!packet) {
            return;
        }
        const GaugeReadout readout = FormatGaugeReadout(*packet);
        QRegion changed;
        // Index i walks m_lines, readout.Texts and readout.Marks in the same order, ReadoutLine
        // and ReadoutMark.
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            LineSlot& slot = m_lines[i];
            GlyphCache::Line after =
                m_glyphs->Layout(QString::fromStdU16String(readout.Texts[i]), slot.place.width());
            if (const auto span = m_glyphs->ChangedSpan(slot.line, after)) {
                // Floor and ceil widen the span to whole pixels: a span from 12.3 to 40.6 becomes
                // x 12 with width 29, so partly covered pixels are repainted too.
                const int left = static_cast<int>(std::floor(span->left));
                const int right = static_cast<int>(std::ceil(span->right));
                changed += QRect(slot.place.left() + left, slot.place.top(), right - left,
                                 slot.place.height())
                               .intersected(slot.place);
            }
            // The new layout replaces the held one even when nothing changed, so the next
            // comparison is against what is now on screen.
            slot.line = std::move(after);
        }
        for (std::size_t i = 0; i < m_marks.size(); ++i) {
            MarkSlot& slot = m_marks[i];
            // Only a mark that flips adds area, and only its indicator, because the caption never
            // changes.
            if (slot.on != readout.Marks[i]) {
                slot.on = readout.Marks[i];
                changed += slot.indicator;
            }
        }
        if (!changed.isEmpty()) {
            update(changed);
        }
    }

    std::shared_ptr<GlyphCache> m_glyphs;
    std::array<LineSlot, kReadoutLineCount> m_lines{};  // by ReadoutLine
    std::array<MarkSlot, kReadoutMarkCount> m_marks{};  // by ReadoutMark
    CAsyncSocket m_socket;
    std::u16string m_senderAddress;
    unsigned int m_senderPort = 0;
    QTimer m_timer;
};

}  // namespace

// QApplication must exist before any widget is built; a missing template ends the program before a
// window is made.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const DialogTemplate* layout = MainWindowTemplate();
    if (layout == nullptr) {
        std::fputs("dashmere-qt-floor: the main window's template is missing\n", stderr);
        return EXIT_FAILURE;
    }
    FloorWindow window(*layout, TemplateLook::Of(*layout));
    window.show();
    return QApplication::exec();
}
