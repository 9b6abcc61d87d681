#include <QWindow>

#include "tests/window/main_window_fixture.h"

namespace {

// The realistic texts must show whole at the window's own fonts and rectangles, at
// every device pixel ratio the suite runs under; a longer one is visibly elided.
TEST_F(MainWindowTest, RealisticTextsFitWhole) {
    Run([&](DialogWindow& window) {
        Send(RealisticPacket());
        ASSERT_TRUE(WaitForTime(window, 12345678));
        const char* const expected[] = {
            "Time: 12345678 ms",   "Car: ABCD",
            "Gear: 255",           "Speed: 287.654315 kmh",
            "RPM: 18000.000000",   "Turbo: -0.953125 BAR",
            "Fuel: 100.000000 %",  "Engine: 104.250000 C",
            "Oil: 10.500000 BAR",  "Throttle: 100.000000 %",
            "Brake: 100.000000 %", "Clutch: 100.000000 %",
        };
        const int ids[] = {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013};
        std::printf("device pixel ratio %.2f, static font %s %.1fpt\n", window.devicePixelRatioF(),
                    qPrintable(StaticAt(window, 1002).font().family()),
                    StaticAt(window, 1002).font().pointSizeF());
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            StaticText& text = StaticAt(window, ids[i]);
            SCOPED_TRACE(expected[i]);
            EXPECT_EQ(text.Text(), expected[i]);
            EXPECT_FALSE(text.IsElided());
            EXPECT_EQ(text.ShownText(), text.Text());
            EXPECT_LE(text.ShownWidth(), text.width());
            // The toolkit's own measure of the text agrees that it fits.
            const QFontMetrics metrics(text.font());
            EXPECT_LE(metrics.horizontalAdvance(text.Text()), text.width());
            EXPECT_LE(metrics.height(), text.height());
        }
    });
}

TEST_F(MainWindowTest, LongerTextIsElidedWithTheWholeTextAtHand) {
    GaugePacket packet = RealisticPacket();
    packet.RPM = 3.0e38F;
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        StaticText& rpm = StaticAt(window, 1006);
        const QString whole = "RPM: 300000000549775575777803994281145270272.000000";
        EXPECT_EQ(rpm.Text(), whole);
        EXPECT_TRUE(rpm.IsElided());
        EXPECT_EQ(rpm.toolTip(), whole);
        EXPECT_EQ(AccessibleName(rpm), whole);

        // What is painted is the text's head and an ellipsis, on one line inside the
        // control, and as much of the head as fits.
        const QString shown = rpm.ShownText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
        const QChar next = whole.at(shown.size() - 1);
        EXPECT_GT(rpm.ShownWidth() + rpm.fontMetrics().horizontalAdvance(next), rpm.width())
            << "one more character would have fitted";
        EXPECT_LE(rpm.ShownWidth(), rpm.width());

        // Back to a short value: no ellipsis and no tooltip.
        Send(RealisticPacket());
        ASSERT_TRUE(WaitUntil([&] { return !rpm.IsElided(); }));
        EXPECT_TRUE(rpm.toolTip().isEmpty());
    });
}

}  // namespace
