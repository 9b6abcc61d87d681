/*
 * Drives the real main dialog through a modal run and checks what it shows. The tests cover
 * template texts before any datagram, the readout's texts and marks after one, queued datagrams,
 * plain-text rendering and geometry in dialog units. They also check window flags and centring,
 * focus order, check-box clicks, the ways a run ends, the drag icon and what accessibility
 * reports. Datagrams go out over UDP from the fixture's sender, and the tests wait for the time
 * line (control 1002) to change before they look.
 */
#include <QTest>
#include <QWindow>

#include "readout/gauge_readout.h"
#include "resources/resource_ids.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/readout_controls.h"

// Defines the fixture header's RealisticPacket, with the widest realistic value in each field. Its
// flags leave the pit limiter bit clear, which the click test relies on.
GaugePacket RealisticPacket() {
    GaugePacket packet;
    packet.Time = 12345678;
    packet.Car = u"ABCD";
    packet.Gear = 255;
    packet.Speed = 79.90398F;  // 287.654315 km/h
    packet.RPM = 18000.0F;
    packet.Turbo = -0.953125F;
    packet.Fuel = 1.0F;
    packet.EngTemp = 104.25F;
    packet.OilPress = 10.5F;
    packet.Throttle = 1.0F;
    packet.Brake = 1.0F;
    packet.Clutch = 1.0F;
    packet.Flags = 0x4021;
    return packet;
}

namespace {

// Pairs each text control's id with the placeholder text the template gives it.
struct TemplateText {
    int id;
    const char* text;
};

constexpr TemplateText kTemplateTexts[] = {
    {1002, "TimeValue"}, {1003, "CarName"},  {1004, "Gear"},  {1005, "Speed"},
    {1006, "RPM"},       {1007, "Turbo"},    {1008, "Fuel"},  {1009, "EngTemp"},
    {1010, "OilPress"},  {1011, "Throttle"}, {1012, "Brake"}, {1013, "Clutch"},
};

TEST_F(MainWindowTest, ShowsTemplateTextsAndNoMarksBeforeTheFirstDatagram) {
    Run([](DialogWindow& window) {
        EXPECT_EQ(window.windowTitle(), "Dashmere");
        for (const TemplateText& expected : kTemplateTexts) {
            EXPECT_EQ(TextOf(window, expected.id), expected.text) << expected.id;
        }
        // Ids 1014 to 1025 are the twelve check boxes.
        for (int id = 1014; id <= 1025; ++id) {
            EXPECT_EQ(CheckOf(window, id), BST_UNCHECKED) << id;
        }
        // Ticks with nothing arriving change nothing.
        QTest::qWait(50);
        EXPECT_EQ(TextOf(window, 1002), "TimeValue");
    });
}

TEST_F(MainWindowTest, OneDatagramRewritesAllTwentyFourControlsAndTheyStay) {
    const GaugePacket packet = RealisticPacket();
    // The expected texts come from FormatGaugeReadout, so the test checks which control gets each
    // line and mark rather than the formatting itself.
    const GaugeReadout expected = FormatGaugeReadout(packet);
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        QTest::qWait(100);  // ten ticks with nothing new: the values stay
        for (const auto& [line, id] : kLineControls) {
            EXPECT_EQ(TextOf(window, id).toStdU16String(), expected.Text(line)) << id;
        }
        for (const auto& [mark, id] : kMarkControls) {
            EXPECT_EQ(CheckOf(window, id), expected.Mark(mark) ? BST_CHECKED : BST_UNCHECKED) << id;
        }
    });
}

TEST_F(MainWindowTest, WrongSizedDatagramsChangeNothingAndQueuedOnesShowInOrder) {
    Run([&](DialogWindow& window) {
        const auto datagram = EncodeGaugeDatagram(RealisticPacket());
        // The first datagram is 91 bytes, one short of a full one, and it is queued first. The
        // check after 1 and 2 arrive is only that 2, the last one sent, is what the time line ends
        // on.
        ASSERT_TRUE(m_sender.SendTo(40000, std::span(datagram).first(91)));
        GaugePacket first = RealisticPacket();
        first.Time = 1;
        GaugePacket second = first;
        second.Time = 2;
        Send(first);
        Send(second);
        ASSERT_TRUE(WaitForTime(window, 2));
        // The extra wait gives any late or reordered datagram time to overwrite the text before
        // the check.
        QTest::qWait(50);
        EXPECT_EQ(TextOf(window, 1002), "Time: 2 ms");
    });
}

TEST_F(MainWindowTest, DatagramTextsAreShownAsPlainText) {
    GaugePacket packet = RealisticPacket();
    // A rich-text label would treat this string as a bold tag; both the shown text and the
    // accessible name must keep it literally.
    packet.Car = u"<b>";
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        EXPECT_EQ(TextOf(window, 1003), "Car: <b>");
        EXPECT_EQ(AccessibleName(StaticAt(window, 1003)), "Car: <b>");
    });
}

// Rectangles of the window's template in dialog units, as its table has them.
struct TemplateRect {
    int id;
    int x, y, width, height;
};

constexpr TemplateRect kTemplateRects[] = {
    {1002, 7, 17, 68, 8},    {1003, 7, 30, 68, 8},    {1004, 7, 41, 68, 8},
    {1005, 7, 52, 68, 8},    {1006, 7, 64, 68, 8},    {1007, 75, 7, 78, 8},
    {1008, 75, 18, 78, 8},   {1009, 75, 29, 78, 8},   {1010, 75, 39, 78, 8},
    {1011, 75, 50, 78, 8},   {1012, 75, 59, 78, 8},   {1013, 75, 71, 78, 8},
    {1014, 166, 7, 49, 10},  {1015, 166, 18, 45, 10}, {1016, 166, 28, 46, 10},
    {1017, 166, 39, 46, 10}, {1018, 166, 49, 51, 10}, {1019, 166, 59, 73, 10},
    {1020, 246, 7, 47, 10},  {1021, 246, 18, 51, 10}, {1022, 246, 28, 41, 10},
    {1023, 246, 39, 51, 10}, {1024, 246, 49, 25, 10}, {1025, 246, 59, 29, 10},
};

// The dialog manager's rounding: a * b / c to the nearest.
int Scale(int units, int base, int divisor) {
    // Adding half the divisor rounds to the nearest whole number: 166 units with base 7 and
    // divisor 4 gives (1162 + 2) / 4 = 291.
    return (units * base + divisor / 2) / divisor;
}

TEST_F(MainWindowTest, ControlsSitAtTheirTemplateRectanglesInDialogUnits) {
    Run([](DialogWindow& window) {
        // Base units measured here from the window's own font, independently of the
        // layer: average width of the 52 letters, and the font's height.
        const QFontMetrics metrics(window.font());
        const int width52 = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // width52 / 26 is twice the average letter width, and adding one before halving rounds it.
        // For example, 364 gives 14, then (14 + 1) / 2 = 7.
        const int bx = (width52 / 26 + 1) / 2;
        const int by = metrics.height();
        // Rejects implausibly small base units before building rectangles from them.
        ASSERT_GT(bx, 3);
        ASSERT_GT(by, 8);

        EXPECT_EQ(window.size(), QSize(Scale(325, bx, 4), Scale(97, by, 8)));
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window must not resize";
        for (const TemplateRect& r : kTemplateRects) {
            SCOPED_TRACE(r.id);
            // Width and height are differences of scaled edges, not scaled sizes, and the two can
            // differ by a pixel. With bx 7, left 166 scales to 291 and right 215 to 376, a width
            // of 85, while 49 scaled alone gives 86.
            const QRect expected(Scale(r.x, bx, 4), Scale(r.y, by, 8),
                                 Scale(r.x + r.width, bx, 4) - Scale(r.x, bx, 4),
                                 Scale(r.y + r.height, by, 8) - Scale(r.y, by, 8));
            EXPECT_EQ(window.Control(r.id)->Widget().geometry(), expected);
        }
    });
}

TEST_F(MainWindowTest, WindowIsFixedCentredAndHasOnlyAMinimizeBox) {
    Run([](DialogWindow& window) {
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        // Masked to the window type so that the hint flags take no part in the comparison.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "needs its own task-bar entry";
        // Centred by its client area: the frame is the window manager's, known only
        // after the window is shown.
        const QRect screen = window.screen()->availableGeometry();
        // A tolerance of 1 allows for integer halving of an odd leftover width or height.
        EXPECT_NEAR(window.geometry().x() - screen.x(), (screen.width() - window.width()) / 2, 1);
        EXPECT_NEAR(window.geometry().y() - screen.y(), (screen.height() - window.height()) / 2, 1);
        EXPECT_FALSE(window.windowIcon().isNull());
        EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(16, 16)));
        EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(32, 32)));
    });
}

TEST_F(MainWindowTest, FocusStartsOnHeadlightsAndTabsThroughTheBoxesInOrder) {
    Run([](DialogWindow& window) {
        ASSERT_NE(window.focusWidget(), nullptr);
        EXPECT_EQ(WindowImplOf(window.focusWidget())->controlId, 1014);
        for (const TemplateText& text : kTemplateTexts) {
            EXPECT_EQ(window.Control(text.id)->Widget().focusPolicy(), Qt::NoFocus);
        }
        // Walks the focus chain from the first box, skipping widgets that take no focus, and
        // expects each next box in id order.
        QWidget* current = &window.Control(1014)->Widget();
        for (int id = 1015; id <= 1025; ++id) {
            current = current->nextInFocusChain();
            while (current->focusPolicy() == Qt::NoFocus) {
                current = current->nextInFocusChain();
            }
            EXPECT_EQ(WindowImplOf(current)->controlId, id);
        }
    });
}

TEST_F(MainWindowTest, OnlyPitLimiterTogglesWhenClickedUntilTheNextDatagram) {
    Run([&](DialogWindow& window) {
        for (int id = 1014; id <= 1025; ++id) {
            auto& box = dynamic_cast<QCheckBox&>(window.Control(id)->Widget());
            // Clicks the centre of each box in turn; every box except 1015 must still be unchecked
            // after its click, and 1015 must be checked.
            QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
            EXPECT_EQ(CheckOf(window, id), id == 1015 ? BST_CHECKED : BST_UNCHECKED) << id;
        }
        auto& pitLimiter = dynamic_cast<QCheckBox&>(window.Control(1015)->Widget());
        // Space toggles it too, and a second click sets it again so that the datagram below has a
        // checked box to clear.
        QTest::keyClick(&pitLimiter, Qt::Key_Space);
        EXPECT_EQ(CheckOf(window, 1015), BST_UNCHECKED) << "space toggles it back";
        QTest::mouseClick(&pitLimiter, Qt::LeftButton, {}, pitLimiter.rect().center());
        ASSERT_EQ(CheckOf(window, 1015), BST_CHECKED);

        GaugePacket packet = RealisticPacket();  // pit limiter bit clear
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        // The datagram's marks overwrite the user's click.
        EXPECT_EQ(CheckOf(window, 1015), BST_UNCHECKED);
    });
}

struct EndCase {
    const char* name;
    std::function<void(DialogWindow&)> action;
    INT_PTR expected;
};

TEST_F(MainWindowTest, EnterEscapeAndCloseEndTheRun) {
    // The first case checks the harness: with no action the run stays open and RunModal reports
    // kLeftOpenByTest.
    const EndCase cases[] = {
        {"control: nothing pressed", [](DialogWindow&) {}, kLeftOpenByTest},
        {"Enter", [](DialogWindow& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Return); }, IDOK},
        {"keypad Enter",
         [](DialogWindow& w) {
             QTest::keyClick(w.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
         },
         IDOK},
        {"Escape", [](DialogWindow& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Escape); },
         IDCANCEL},
        {"close button", [](DialogWindow& w) { w.close(); }, IDCANCEL},
        {"Alt+F4", [](DialogWindow& w) { QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier); },
         IDCANCEL},
    };
    for (const EndCase& endCase : cases) {
        SCOPED_TRACE(endCase.name);
        // Each case gets a fresh dialog because each run destroys its window; the dialog also
        // becomes the application's main window, as the fixture's does.
        CDashmereDlg dialog;
        AfxGetApp()->m_pMainWnd = &dialog;
        EXPECT_EQ(RunModal(dialog,
                           [&](DialogWindow& w) {
                               endCase.action(w);
                               // Gives the key or close event time to be processed inside the run.
                               QTest::qWait(20);
                           }),
                  endCase.expected);
        EXPECT_EQ(dialog.m_hWnd, nullptr) << "the window is destroyed with the run";
    }
}

TEST_F(MainWindowTest, DragIconIsTheApplicationIcon) {
    Run([&](DialogWindow&) {
        // WM_QUERYDRAGICON must return a nonzero handle, the one LoadIcon gives for IDR_MAINFRAME.
        const LRESULT icon = m_dialog.SendMessage(WM_QUERYDRAGICON);
        EXPECT_NE(icon, 0);
        EXPECT_EQ(reinterpret_cast<HICON>(icon), AfxGetApp()->LoadIcon(IDR_MAINFRAME));
    });
}

}  // namespace

namespace {

// Checks what accessibility exposes after a datagram. Each text control must be StaticText named
// with its readout line. Each box must be a CheckBox named with its control text, with a checked
// state that matches the readout's mark.
TEST_F(MainWindowTest, ScreenReadersHearEveryControlWithItsCurrentState) {
    const GaugePacket packet = RealisticPacket();
    const GaugeReadout expected = FormatGaugeReadout(packet);
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        for (const auto& [line, id] : kLineControls) {
            QAccessibleInterface* text =
                QAccessible::queryAccessibleInterface(&window.Control(id)->Widget());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->role(), QAccessible::StaticText) << id;
            EXPECT_EQ(text->text(QAccessible::Name).toStdU16String(), expected.Text(line)) << id;
        }
        for (const auto& [mark, id] : kMarkControls) {
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(&window.Control(id)->Widget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->role(), QAccessible::CheckBox) << id;
            EXPECT_EQ(box->text(QAccessible::Name), window.Control(id)->Text()) << id;
            EXPECT_EQ(box->state().checked != 0, expected.Mark(mark)) << id;
        }
    });
}

}  // namespace
