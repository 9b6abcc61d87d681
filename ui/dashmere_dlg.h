#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async_socket.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "readout/gauge_readout.h"
#include "telemetry/gauge_packet.h"
#include "telemetry/gauge_receiver.h"

// The main window: template 102, run modally for the whole life of the program.
// Every 10 ms it polls the receiver once and shows the readout of the datagram that
// poll took, if it was one of 92 bytes.
class CDashmereDlg : public CDialog {
public:
    // The program always listens on kGaugePort; tests pass 0 to get a port of
    // their own from the system and read it back with ReceiverPort().
    explicit CDashmereDlg(CWnd* parent = nullptr, std::uint16_t port = kGaugePort);
    ~CDashmereDlg() override;

    // The port the receiver is bound to; empty before initialisation or when the
    // port could not be had.
    std::optional<std::uint16_t> ReceiverPort() const;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    bool OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;

    void OnSysCommand(UINT id, LPARAM parameter);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnTimer(UINT_PTR id);

private:
    void AddAboutItemToSystemMenu();
    void Tick();
    void Show(const GaugeReadout& readout);
    CStatic& TextControl(ReadoutLine line) { return m_texts[static_cast<std::size_t>(line)]; }
    CButton& MarkControl(ReadoutMark mark) { return m_marks[static_cast<std::size_t>(mark)]; }

    CAsyncSocket m_socket;
    std::uint16_t m_port;  // the socket opens on it
    // The sender of the last datagram a poll took, of any size: each poll that takes
    // one writes them; the window shows neither.
    std::u16string m_senderAddress;
    unsigned int m_senderPort = 0;
    HICON m_hIcon;
    std::array<CStatic, kReadoutLineCount> m_texts;  // by line; bound in control ID order
    std::array<CButton, kReadoutMarkCount> m_marks;  // by mark; bound in control ID order
};
