/*
 * Tests the main window against its dialog template and against datagrams sent to its receiver. It
 * covers the template's twenty-four controls and IDs, the texts and marks before and after a
 * datagram, and the one-datagram-per-tick order of queued datagrams. It also covers placement in
 * dialog units, window flags, focus order, clicks, the drag icon and what screen readers hear.
 * Window tests run inside the fixture's Run and send with Send or SendBytes. They then either
 * drive poll ticks by hand with Tick, Ticks or TickUntil, or wait on the window's own timer
 * through WaitForTime. Template tests read the template alone, without a window.
 */
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"
#include "platform/resource_table.h"
#include "readout/gauge_readout.h"
#include "resources/resource_ids.h"
#include "tests/window/main_window_fixture.h"
#include "ui/readout_controls.h"

namespace {

// Throws rather than returning null, so a missing template fails the test that asked for it
// instead of crashing it.
const DialogTemplate& MainTemplate() {
    const DialogTemplate* found = FindDialogTemplate(IDD_DASHMERE_DIALOG);
    if (found == nullptr) {
        throw std::logic_error("no template for the main window");
    }
    return *found;
}

// In this template the first twelve controls are statics (the readout texts) and the rest are
// check boxes; the tests below rely on that split.
bool IsReadoutText(const DialogControl& control) {
    return control.controlClass == ControlClass::Static;
}

// The template is walked as the window builds it; these pin a few of its entries
// so that a wrong template cannot pass by agreeing with itself.
TEST(MainWindowTemplateTest, HasTheTwentyFourControlsWithTheirTextsAndIds) {
    const DialogTemplate& mainTemplate = MainTemplate();
    EXPECT_EQ(mainTemplate.caption, u"Dashmere");
    ASSERT_EQ(mainTemplate.controls.size(), 24U);
    EXPECT_EQ(mainTemplate.controls.front().id, kTimeText);
    EXPECT_EQ(mainTemplate.controls.front().text, u"TimeValue");
    EXPECT_EQ(mainTemplate.controls[17].id, 1019);
    EXPECT_EQ(mainTemplate.controls[17].text, u"Traction control");
    EXPECT_EQ(mainTemplate.controls.back().text, u"BAR");
    for (std::size_t i = 0; i < mainTemplate.controls.size(); ++i) {
        SCOPED_TRACE(i);
        // IDs run contiguously from kTimeText, 1002, so entry 17 has ID 1019 and the last entry
        // has 1025.
        EXPECT_EQ(mainTemplate.controls[i].id, kTimeText + static_cast<int>(i)) << "in ID order";
        // Entries 0 to 11 are readout texts and entries 12 to 23 are boxes, matching kTextIds and
        // kMarkIds.
        EXPECT_EQ(IsReadoutText(mainTemplate.controls[i]), i < 12);
    }
}

TEST_F(MainWindowTest, ShowsTemplateTextsAndNoMarksBeforeTheFirstDatagram) {
    const DialogTemplate& mainTemplate = MainTemplate();
    Run([&](DialogWindow& window) {
        // The state is checked twice: once as the window opens, and again after ten ticks with
        // nothing sent, which must change nothing.
        const auto expectTemplateState = [&] {
            EXPECT_EQ(window.windowTitle().toStdU16String(), mainTemplate.caption);
            ASSERT_EQ(window.Controls().size(), mainTemplate.controls.size());
            for (std::size_t i = 0; i < mainTemplate.controls.size(); ++i) {
                const DialogControl& control = mainTemplate.controls[i];
                SCOPED_TRACE(control.id);
                // Controls() keeps the template's order, so index i and a lookup by ID must return
                // the same control.
                EXPECT_EQ(window.Controls()[i], window.Control(control.id)) << "template order";
                EXPECT_EQ(TextOf(window, control.id).toStdU16String(), control.text);
                if (!IsReadoutText(control)) {
                    EXPECT_EQ(CheckOf(window, control.id), BST_UNCHECKED);
                }
            }
        };
        expectTemplateState();
        // The time text starts as the template's placeholder, which ShownTime reads as -1.
        EXPECT_EQ(TextOf(window, kTimeText), "TimeValue");
        Ticks(10);  // with nothing arriving
        expectTemplateState();
    });
}

TEST_F(MainWindowTest, OneDatagramRewritesAllTwentyFourControlsAndTheyStay) {
    const GaugePacket packet = RealisticPacket();
    const GaugeReadout expected = FormatGaugeReadout(packet);
    Run([&](DialogWindow& window) {
        Send(packet);
        // The window's own timer delivers this datagram; the wait ends once the time line shows
        // the packet's stamp.
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        // Ten more ticks with no new datagram must leave every value as it is.
        Ticks(10);  // with nothing new: the values stay
        for (const auto& [line, id] : kLineControls) {
            EXPECT_EQ(TextOf(window, id).toStdU16String(), expected.Text(line)) << id;
        }
        for (const auto& [mark, id] : kMarkControls) {
            EXPECT_EQ(CheckOf(window, id), expected.Mark(mark) ? BST_CHECKED : BST_UNCHECKED) << id;
        }
    });
}

// Ticks take queued datagrams one at a time and in order, so watching the window
// after every tick shows the wrong-sized datagrams' ticks too: each must leave the
// window exactly as the datagram before it left it.
TEST_F(MainWindowTest, WrongSizedDatagramsChangeNothingAndQueuedOnesShowInOrder) {
    std::array<GaugePacket, 3> packets;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        packets[i] = RealisticPacket();
        // Each packet gets time i+1 and a different single flag bit, so the three readouts differ
        // and Shows can tell which one the window holds.
        packets[i].Time = static_cast<std::int32_t>(i + 1);
        packets[i].Flags = static_cast<std::uint16_t>(1U << i);
    }
    Run([&](DialogWindow& window) {
        Send(packets[0]);
        ASSERT_TRUE(WaitForTime(window, 1));
        const auto datagram = EncodeGaugeDatagram(RealisticPacket());
        // A valid encoding is copied into a zeroed buffer four bytes longer than a packet.
        std::array<std::byte, kGaugePacketSize + 4> longer{};
        std::copy(datagram.begin(), datagram.end(), longer.begin());
        // Wrong-sized datagrams are placed between the good ones: 91 bytes, then 96, then empty.
        // The tick that takes each of them must leave the previous readout in place.
        SendBytes(std::span(datagram).first(91));
        Send(packets[1]);
        SendBytes(longer);  // 96 bytes: a sender that appends an identifier
        SendBytes({});      // an empty datagram
        Send(packets[2]);

        // This starts at 0 because packets[0] is already shown. A value is appended only when it
        // changes, and -1 records a tick that showed none of the three packets.
        std::vector<int> shown{0};  // which packet the window showed, each change once
        const std::optional<int> ticks = TickUntil([&] {
            int now = -1;
            for (std::size_t i = 0; i < packets.size(); ++i) {
                // The loop checks every packet, and a later match replaces an earlier one.
                now = Shows(window, FormatGaugeReadout(packets[i])) ? static_cast<int>(i) : now;
            }
            if (shown.empty() || shown.back() != now) {
                shown.push_back(now);
            }
            return now == 2;
        });
        ASSERT_TRUE(ticks.has_value());
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2})) << "-1: a tick showed something else";
        // Five datagrams are queued and each tick takes one, so packet 2 cannot show before the
        // fifth tick.
        EXPECT_GE(*ticks, 5) << "a tick for each of the five datagrams";
    });
}

// The time stamp the window shows, or -1 for anything else.
std::int32_t ShownTime(const QString& text) {
    // The pattern must match the whole text, so "Time: 42 ms" gives 42 and the placeholder
    // "TimeValue" gives -1.
    static const QRegularExpression kTimePattern(QStringLiteral("^Time: (-?\\d+) ms$"));
    const QRegularExpressionMatch match = kTimePattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST_F(MainWindowTest, AQueuedBurstIsShownOneDatagramPerTickInOrder) {
    constexpr std::int32_t kBurst = 50;
    Run([&](DialogWindow& window) {
        GaugePacket packet = RealisticPacket();
        for (std::int32_t time = 1; time <= kBurst; ++time) {
            packet.Time = time;
            Send(packet);
        }
        std::vector<std::int32_t> perTick;  // the time shown after each tick
        const std::optional<int> ticks = TickUntil([&] {
            perTick.push_back(ShownTime(TextOf(window, kTimeText)));
            return perTick.back() == kBurst;
        });
        ASSERT_TRUE(ticks.has_value()) << "the last datagram of the burst never showed";
        // The window takes at most one datagram per tick, so showing the fiftieth needs at least
        // fifty ticks.
        EXPECT_GE(*ticks, kBurst);
        std::int32_t before = -1;  // the template text
        for (std::size_t tick = 0; tick < perTick.size(); ++tick) {
            const std::int32_t now = perTick[tick];
            // A tick may repeat the last time or advance by exactly one, and the first time after
            // the placeholder must be 1. A change from 3 to 5, for example, fails as a skipped
            // datagram.
            const bool nextOrSame = now == before || now == (before == -1 ? 1 : before + 1);
            EXPECT_TRUE(nextOrSame) << "tick " << tick + 1 << " went from " << before << " to "
                                    << now << ": one datagram a tick, none skipped";
            before = now;
        }
    });
}

// The same burst on the window's own timer: one datagram per 10 ms tick, so fifty
// cannot all be shown in much less than half a second.
TEST_F(MainWindowTest, TheTimerShowsAQueuedBurstLateOnePerTick) {
    constexpr std::int32_t kBurst = 50;
    Run([&](DialogWindow& window) {
        GaugePacket packet = RealisticPacket();
        QElapsedTimer clock;
        clock.start();
        for (std::int32_t time = 1; time <= kBurst; ++time) {
            packet.Time = time;
            Send(packet);
        }
        std::vector<std::int32_t> seen;  // each time shown, once
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::int32_t now = ShownTime(TextOf(window, kTimeText));
                if (now != -1 && (seen.empty() || seen.back() != now)) {
                    seen.push_back(now);
                }
                return now == kBurst;
            },
            10000));
        // Fifty 10 ms ticks come to about 500 ms. The bound of 250 allows for timer jitter while
        // still showing that the burst is not drained at once.
        EXPECT_GE(clock.elapsed(), 250) << "ms for " << kBurst << " datagrams";
        // seen holds each change once, so being sorted means no earlier time showed after a later
        // one.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "shown in the order sent";
    });
}

TEST_F(MainWindowTest, DatagramTextsAreShownAsPlainText) {
    GaugePacket packet = RealisticPacket();
    // Text that looks like markup must appear literally, both on screen and to screen readers,
    // rather than being rendered as rich text.
    packet.Car = u"<b>";
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        // 1003 is the second text control, the Car line.
        EXPECT_EQ(TextOf(window, 1003), "Car: <b>");
        EXPECT_EQ(AccessibleName(StaticAt(window, 1003)), "Car: <b>");
    });
}

QRect ToQRect(const RECT& r) {
    // A Win32 RECT holds edges while QRect takes a width and a height. For example, left 10 and
    // right 30 give a width of 20.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TEST(MainWindowTemplateTest, PlacesTheWindowAndAControlAtTheirDialogUnits) {
    const DialogTemplate& mainTemplate = MainTemplate();
    // Literal dialog units pin the window's size and one control's rectangle, independently of the
    // template entries they are compared with.
    EXPECT_EQ(ToQRect(mainTemplate.bounds), ToQRect(DialogRect(0, 0, 325, 97)));
    EXPECT_EQ(ToQRect(mainTemplate.controls[17].bounds), ToQRect(DialogRect(166, 59, 73, 10)));
}

TEST_F(MainWindowTest, ControlsSitAtTheirTemplateRectanglesInDialogUnits) {
    const DialogTemplate& mainTemplate = MainTemplate();
    Run([&](DialogWindow& window) {
        // Base units measured here from the window's own font, not taken from the
        // layer: the advance of the 52 letters, and the font's height.
        const QFontMetrics metrics(window.font());
        const DialogBaseUnits units = BaseUnitsFromFont(
            metrics.horizontalAdvance(
                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
            metrics.height());
        // These lower bounds make a zero or tiny font measurement fail here, instead of producing
        // a degenerate layout below.
        ASSERT_GT(units.x, 3);
        ASSERT_GT(units.y, 8);

        // The client area, taken from its origin, must equal the template's bounds converted with
        // these units.
        EXPECT_EQ(QRect(QPoint(), window.size()),
                  ToQRect(TemplateItemRect(mainTemplate.bounds, units)));
        // Equal minimum and maximum sizes keep the window from being resized.
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window must not resize";
        for (const DialogControl& control : mainTemplate.controls) {
            SCOPED_TRACE(control.id);
            EXPECT_EQ(window.Control(control.id)->Widget().geometry(),
                      ToQRect(TemplateItemRect(control.bounds, units)));
        }
    });
}

TEST_F(MainWindowTest, WindowIsFixedCentredAndHasOnlyAMinimizeBox) {
    Run([](DialogWindow& window) {
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        // The type bits must be a plain Qt::Window, not a dialog or a tool window.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "needs its own task-bar entry";
        // Centred by its client area: the frame is the window manager's, known only
        // after the window is shown.
        const QRect screen = window.screen()->availableGeometry();
        // Within one pixel of centred on the available screen area, to allow for integer halving.
        EXPECT_NEAR(window.geometry().x() - screen.x(), (screen.width() - window.width()) / 2, 1);
        EXPECT_NEAR(window.geometry().y() - screen.y(), (screen.height() - window.height()) / 2, 1);
        EXPECT_FALSE(window.windowIcon().isNull());
        // The icon must provide both the 16 and the 32 pixel sizes.
        EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(16, 16)));
        EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(32, 32)));
    });
}

TEST_F(MainWindowTest, FocusStartsOnHeadlightsAndTabsThroughTheBoxesInOrder) {
    Run([](DialogWindow& window) {
        ASSERT_NE(window.focusWidget(), nullptr);
        EXPECT_EQ(WindowImplOf(window.focusWidget())->ControlId(), kHeadlights);
        for (const DialogControl& control : MainTemplate().controls) {
            if (IsReadoutText(control)) {
                // Readout texts take no focus, so Tab skips over them.
                EXPECT_EQ(window.Control(control.id)->Widget().focusPolicy(), Qt::NoFocus);
            }
        }
        // Walks the focus chain from Headlights, skipping widgets that take no focus, and expects
        // each next box in ID order.
        QWidget* current = &window.Control(kHeadlights)->Widget();
        for (const int id : std::span(kMarkIds).subspan(1)) {
            current = current->nextInFocusChain();
            while (current->focusPolicy() == Qt::NoFocus) {
                current = current->nextInFocusChain();
            }
            EXPECT_EQ(WindowImplOf(current)->ControlId(), id);
        }
    });
}

TEST_F(MainWindowTest, OnlyPitLimiterTogglesWhenClickedUntilTheNextDatagram) {
    Run([&](DialogWindow& window) {
        for (const int id : kMarkIds) {
            QCheckBox& box = BoxAt(window, id);
            // Each box is clicked at its centre; only Pit limiter turns on, and every other box
            // stays unchecked.
            QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
            EXPECT_EQ(CheckOf(window, id), id == kPitLimiter ? BST_CHECKED : BST_UNCHECKED) << id;
        }
        QCheckBox& pitLimiter = BoxAt(window, kPitLimiter);
        QTest::keyClick(&pitLimiter, Qt::Key_Space);
        EXPECT_EQ(CheckOf(window, kPitLimiter), BST_UNCHECKED) << "space toggles it back";
        QTest::mouseClick(&pitLimiter, Qt::LeftButton, {}, pitLimiter.rect().center());
        // 1015 is kPitLimiter, clicked back on before the datagram arrives.
        ASSERT_EQ(CheckOf(window, 1015), BST_CHECKED);

        // The next datagram overrides the user's click: the packet's cleared bit unchecks the box.
        GaugePacket packet = RealisticPacket();  // pit limiter bit clear
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        EXPECT_EQ(CheckOf(window, 1015), BST_UNCHECKED);
    });
}

TEST_F(MainWindowTest, DragIconIsTheApplicationIcon) {
    Run([&](DialogWindow&) {
        // WM_QUERYDRAGICON must return a non-zero handle equal to the one the application loads
        // for IDR_MAINFRAME.
        const LRESULT icon = m_dialog.SendMessage(WM_QUERYDRAGICON);
        EXPECT_NE(icon, 0);
        EXPECT_EQ(reinterpret_cast<HICON>(icon), AfxGetApp()->LoadIcon(IDR_MAINFRAME));
    });
}

}  // namespace

namespace {

TEST_F(MainWindowTest, ScreenReadersHearEveryControlWithItsCurrentState) {
    const GaugePacket packet = RealisticPacket();
    const GaugeReadout expected = FormatGaugeReadout(packet);
    Run([&](DialogWindow& window) {
        Send(packet);
        ASSERT_TRUE(WaitForTime(window, packet.Time));
        // Each readout text must present itself to accessibility as static text whose name is the
        // formatted line for that control.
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
            // Each box's accessible name must be its label text, and its checked state must match
            // the packet's mark.
            EXPECT_EQ(box->text(QAccessible::Name), window.Control(id)->Text()) << id;
            EXPECT_EQ(box->state().checked != 0, expected.Mark(mark)) << id;
        }
    });
}

}  // namespace
