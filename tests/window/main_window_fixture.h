#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "platform/qt/controls.h"
#include "platform/qt/dialog_window.h"
#include "platform/win_app.h"
#include "resources/resource_ids.h"
#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_packet.h"
#include "tests/support/sample_packet.h"
#include "tests/support/udp_sender.h"
#include "tests/window/control_ids.h"
#include "tests/window/modal_harness.h"
#include "ui/dashmere_dlg.h"
#include "ui/readout_controls.h"

// Main windows in tests listen on a port the system picks, so that the tests run
// side by side; only the tests of port 40000 itself need that port.
inline constexpr std::uint16_t kAnyFreePort = 0;

// A main window made the way the application makes it, and a sender aimed at the
// port it listens on.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { AfxGetApp()->m_pMainWnd = &m_dialog; }
    void TearDown() override { AfxGetApp()->m_pMainWnd = nullptr; }

    INT_PTR Run(const std::function<void(DialogWindow&)>& steps) {
        return RunModal(m_dialog, steps);
    }

    // Sends to the window's receiver; only while it runs, once it is initialised.
    void Send(const GaugePacket& packet) { SendBytes(EncodeGaugeDatagram(packet)); }
    void SendBytes(std::span<const std::byte> datagram) {
        const std::optional<std::uint16_t> port = m_dialog.ReceiverPort();
        ASSERT_TRUE(port.has_value()) << "the window's receiver is not open";
        ASSERT_TRUE(m_sender.SendTo(*port, datagram));
    }

    // Runs one tick of the window, as its poll timer does. The event loop does not
    // run in between, so the caller sees the window after every single tick.
    void Tick() { m_dialog.SendMessage(WM_TIMER, kPollTimerId); }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            Tick();
        }
    }

    // Ticks until `done` holds, calling it after every tick, and returns how many
    // ticks that took; empty when what was sent never arrives.
    std::optional<int> TickUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        for (int ticks = 1; clock.elapsed() < kDeliveryTimeoutMs; ++ticks) {
            Tick();
            if (done()) {
                return ticks;
            }
            std::this_thread::yield();  // the loopback may still be delivering
        }
        return std::nullopt;
    }

    static QString TextOf(DialogWindow& window, int id) {
        WindowImpl* control = window.Control(id);
        return control != nullptr ? control->Text() : QStringLiteral("<no control %1>").arg(id);
    }
    static int CheckOf(DialogWindow& window, int id) { return window.Control(id)->Check(); }
    static StaticText& StaticAt(DialogWindow& window, int id) {
        return dynamic_cast<StaticText&>(window.Control(id)->Widget());
    }
    static CheckBox& BoxAt(DialogWindow& window, int id) {
        return dynamic_cast<CheckBox&>(window.Control(id)->Widget());
    }

    // What a screen reader hears as the control's name.
    static QString AccessibleName(QWidget& widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    }

    // Waits until the window shows a datagram whose time stamp is `time`.
    static bool WaitForTime(DialogWindow& window, std::int32_t time) {
        const QString expected = QStringLiteral("Time: %1 ms").arg(time);
        return WaitUntil([&] { return TextOf(window, kTimeText) == expected; });
    }

    // Whether all twenty-four controls show `readout`.
    static bool Shows(DialogWindow& window, const GaugeReadout& readout) {
        for (const auto& [line, id] : kLineControls) {
            if (TextOf(window, id).toStdU16String() != readout.Text(line)) {
                return false;
            }
        }
        for (const auto& [mark, id] : kMarkControls) {
            if (CheckOf(window, id) != (readout.Mark(mark) ? BST_CHECKED : BST_UNCHECKED)) {
                return false;
            }
        }
        return true;
    }

    static constexpr int kDeliveryTimeoutMs = 3000;

    CDashmereDlg m_dialog{nullptr, kAnyFreePort};
    UdpSender m_sender;
};
