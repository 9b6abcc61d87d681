#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/async_socket.h"
#include "platform/dialog_template.h"
#include "readout/gauge_readout.h"

// How a port of the main window to plain toolkit widgets lays itself out; the rest,
// a QLabel per text and a QCheckBox per mark rewritten from a 10 ms QTimer with
// setText/setChecked, is the same for every such yardstick.
struct WidgetsPortLook {
    QString titleSuffix;
    std::optional<QFont> dialogFont;   // none: the toolkit's default
    std::optional<QFont> readoutFont;  // none: the dialog's font
    std::function<QRect(const RECT& dialogUnits)> place;
    Qt::TimerType timerType = Qt::CoarseTimer;
};

class WidgetsPortWindow : public QDialog {
public:
    WidgetsPortWindow(const DialogTemplate& layout, const WidgetsPortLook& look);

private:
    void Tick();

    CAsyncSocket m_socket;
    std::u16string m_senderAddress;
    unsigned int m_senderPort = 0;
    QTimer m_timer;
    std::array<QLabel*, kReadoutLineCount> m_labels{};    // by ReadoutLine
    std::array<QCheckBox*, kReadoutMarkCount> m_boxes{};  // by ReadoutMark
};

// The main window's template, or none when the resources lack it.
const DialogTemplate* MainWindowTemplate();

// Runs the window of `look` until Escape or the close button; yields main's status.
int RunWidgetsPort(int argc, char** argv, const char* programName,
                   const std::function<WidgetsPortLook(const DialogTemplate&)>& lookFor);
