/*
 * Builds a window of stock Qt widgets from the main window's template: a label for each Static
 * control and a check box for every other control, placed and styled by the WidgetsPortLook that
 * the caller derives from the template. Labels and boxes whose ids are readout controls are kept
 * by line and by mark. On every accepted datagram, Tick, run by a timer, sets all their texts and
 * check states. RunWidgetsPort finds the template, asks the caller for the look and runs the
 * window.
 */
#include "bench/program/widgets_port.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "resources/dialogs.h"
#include "resources/resource_ids.h"
#include "telemetry/gauge_receiver.h"
#include "ui/readout_controls.h"

namespace {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// An unset font leaves the toolkit's default in place, and place is whatever mapping from dialog
// units to pixels the look supplies.
WidgetsPortWindow::WidgetsPortWindow(const DialogTemplate& layout, const WidgetsPortLook& look) {
    if (look.dialogFont) {
        setFont(*look.dialogFont);
    }
    setWindowTitle(ToQString(layout.caption) + look.titleSuffix);
    setFixedSize(look.place(layout.bounds).size());

    for (const DialogControl& control : layout.controls) {
        QWidget* widget = nullptr;
        if (control.controlClass == ControlClass::Static) {
            // Each widget is created with the window as its Qt parent, so the window deletes it.
            auto* label = new QLabel(ToQString(control.text), this);
            if (look.readoutFont) {
                label->setFont(*look.readoutFont);
            }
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
        widget->setGeometry(look.place(control.bounds));
    }

    OpenGaugeReceiver(m_socket);
    m_timer.setTimerType(look.timerType);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    m_timer.start(kPollTimerPeriodMs);
}

// Sets every label's text and every box's check state on each datagram, whether or not it changed;
// the index order follows ReadoutLine and ReadoutMark.
void WidgetsPortWindow::Tick() {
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

// A linear search by id; returns null when no template has IDD_DASHMERE_DIALOG, which both callers
// report as a failure.
const DialogTemplate* MainWindowTemplate() {
    for (const DialogTemplate& candidate : DialogTemplates()) {
        if (candidate.id == IDD_DASHMERE_DIALOG) {
            return &candidate;
        }
    }
    return nullptr;
}

int RunWidgetsPort(int argc, char** argv, const char* programName,
                   const std::function<WidgetsPortLook(const DialogTemplate&)>& lookFor) {
    QApplication application(argc, argv);
    const DialogTemplate* layout = MainWindowTemplate();
    if (layout == nullptr) {
        std::fprintf(stderr, "%s: the main window's template is missing\n", programName);
        return EXIT_FAILURE;
    }
    WidgetsPortWindow window(*layout, lookFor(*layout));
    // The exit status is success whatever exec returns.
    window.exec();
    return EXIT_SUCCESS;
}
