// dashmere-plain-qt: the straightforward Qt port of the main window, kept as a
// yardstick. A QDialog with one QLabel per readout text and one QCheckBox per
// indicator, at the rectangles the main window's template gives them, rewritten
// with setText/setChecked from a 10 ms QTimer that polls the same receiver.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/dialog_units.h"
#include "readout/gauge_readout.h"
#include "resources/dialogs.h"
#include "resources/resource_ids.h"
#include "telemetry/gauge_receiver.h"
#include "ui/readout_controls.h"

namespace {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

const DialogTemplate* MainWindowTemplate() {
    for (const DialogTemplate& candidate : DialogTemplates()) {
        if (candidate.id == IDD_DASHMERE_DIALOG) {
            return &candidate;
        }
    }
    return nullptr;
}

// The same fonts the main window resolves for its template: the desktop's sans
// serif for the dialog (and so for the base units), a condensed face half a point
// smaller for the readout texts, so that both programs draw the same glyphs.
QFont DialogFont(int pointSize) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QFont ReadoutFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize - 0.5);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromFont(width52, metrics.height());
}

QRect PixelsOf(const RECT& dialogUnits, DialogBaseUnits units) {
    const RECT pixels = MapDialogRect(dialogUnits, units);
    return {pixels.left, pixels.top, pixels.Width(), pixels.Height()};
}

class PlainWindow : public QDialog {
public:
    explicit PlainWindow(const DialogTemplate& layout) {
        const QFont dialogFont = DialogFont(layout.fontPointSize);
        const QFont readoutFont = ReadoutFont(layout.fontPointSize);
        const DialogBaseUnits units = BaseUnitsOf(dialogFont);
        setFont(dialogFont);
        setWindowTitle(ToQString(layout.caption) + QStringLiteral(" (plain Qt)"));
        setFixedSize(PixelsOf(layout.bounds, units).size());

        for (const DialogControl& control : layout.controls) {
            QWidget* widget = nullptr;
            if (control.controlClass == ControlClass::Static) {
                auto* label = new QLabel(ToQString(control.text), this);
                label->setFont(readoutFont);
                for (const auto& [line, id] : kLineControls) {
                    if (id == control.id) {
                        m_labels[static_cast<std::size_t>(line)] = label;
                    }
                }
                widget = label;
            } else {
                auto* box = new QCheckBox(ToQString(control.text), this);
                for (const auto& [mark, id] : kMarkControls) {
                    if (id == control.id) {
                        m_boxes[static_cast<std::size_t>(mark)] = box;
                    }
                }
                widget = box;
            }
            widget->setGeometry(PixelsOf(control.bounds, units));
        }

        OpenGaugeReceiver(m_socket);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(kPollTimerPeriodMs);
    }

private:
    void Tick() {
        const auto packet = PollGaugePacket(m_socket, m_senderAddress, m_senderPort);
        if (!packet) {
            return;
        }
        const GaugeReadout readout = FormatGaugeReadout(*packet);
        for (std::size_t i = 0; i < m_labels.size(); ++i) {
            m_labels[i]->setText(QString::fromStdU16String(readout.Texts[i]));
        }
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            m_boxes[i]->setChecked(readout.Marks[i]);
        }
    }

    CAsyncSocket m_socket;
    std::u16string m_senderAddress;
    unsigned int m_senderPort = 0;
    QTimer m_timer;
    std::array<QLabel*, kReadoutLineCount> m_labels{};    // by ReadoutLine
    std::array<QCheckBox*, kReadoutMarkCount> m_boxes{};  // by ReadoutMark
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const DialogTemplate* layout = MainWindowTemplate();
    if (layout == nullptr) {
        std::fputs("dashmere-plain-qt: the main window's template is missing\n", stderr);
        return EXIT_FAILURE;
    }
    PlainWindow window(*layout);
    window.exec();  // Escape or the close button end it
    return EXIT_SUCCESS;
}
