#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>
#include <array>
#include <string>

#include "platform/qt/controls_qt.h"
#include "platform/qt/dialog_window.h"
#include "platform/win_app.h"
#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_packet.h"
#include "tests/support/udp_sender.h"
#include "tests/ui/modal_harness.h"
#include "ui/dashmere_dlg.h"

// A main window made the way the application makes it, and a sender aimed at the
// port it listens on.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { AfxGetApp()->m_pMainWnd = &m_dialog; }
    void TearDown() override { AfxGetApp()->m_pMainWnd = nullptr; }

    INT_PTR Run(const std::function<void(DialogWindow&)>& steps) {
        return RunModal(m_dialog, steps);
    }

    void Send(const GaugePacket& packet) {
        ASSERT_TRUE(m_sender.SendTo(40000, EncodeGaugeDatagram(packet)));
    }

    static QString TextOf(DialogWindow& window, int id) {
        WindowImpl* control = window.Control(id);
        return control != nullptr ? control->Text() : QStringLiteral("<no control %1>").arg(id);
    }
    static int CheckOf(DialogWindow& window, int id) { return window.Control(id)->Check(); }
    static StaticText& StaticAt(DialogWindow& window, int id) {
        return dynamic_cast<StaticText&>(window.Control(id)->Widget());
    }

    // What a screen reader hears as the control's name.
    static QString AccessibleName(QWidget& widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    }

    // Waits until the window shows a datagram whose time stamp is `time`.
    static bool WaitForTime(DialogWindow& window, std::int32_t time) {
        const QString expected = QStringLiteral("Time: %1 ms").arg(time);
        return WaitUntil([&] { return TextOf(window, 1002) == expected; });
    }

    CDashmereDlg m_dialog;
    UdpSender m_sender;
};

// Values a real drive gives, at the widest each field realistically gets.
GaugePacket RealisticPacket();
