// The one window test on the real port: the window the program makes, with no
// port given, listens on 40000 and shows what arrives there. It holds the port's
// lock; every other window test listens on a port of its own.

#include "tests/window/main_window_fixture.h"

namespace {

TEST(MainWindowRealPortTest, ListensOnPort40000AndShowsWhatArrives) {
    CDashmereDlg dialog;
    AfxGetApp()->m_pMainWnd = &dialog;
    GaugePacket packet = RealisticPacket();
    packet.Time = 40000;
    RunModal(dialog, [&](DialogWindow& window) {
        ASSERT_EQ(dialog.ReceiverPort(), std::optional<std::uint16_t>(40000))
            << "port 40000 is taken";
        UdpSender sender;
        ASSERT_TRUE(sender.SendTo(40000, EncodeGaugeDatagram(packet)));
        EXPECT_TRUE(
            WaitUntil([&] { return window.Control(kTimeText)->Text() == "Time: 40000 ms"; }));
    });
    AfxGetApp()->m_pMainWnd = nullptr;
}

}  // namespace
