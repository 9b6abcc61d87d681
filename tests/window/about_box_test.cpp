/*
 * Tests the About box that the main window opens through WM_SYSCOMMAND. It covers which command
 * values open the box, what the box shows, where it sits, each way it closes, and that the main
 * window keeps taking datagrams while it is open. Every test runs inside the fixture's Run. Each
 * check on the box is queued on a zero-delay timer before the SendMessage that opens it, because
 * the box's modal loop blocks inside that send and only that loop can fire the timer. The check
 * finds the box by its caption, inspects it, then closes it so that the send returns.
 */
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "resources/resource_ids.h"
#include "tests/window/main_window_fixture.h"

namespace {

// Every check finds the box by this window title, so the box's caption must match it exactly.
const QString kAboutCaption = QStringLiteral("About Dashmere");

// Sends `command` to the main window; records whether the About box opened, then
// closes it with `closeKey`. The box runs its own modal loop inside the send, and
// only that loop can fire the check: a command that opens no box returns at once
// and takes the unfired check with it.
bool AboutOpensFor(CDashmereDlg& dialog, UINT command, Qt::Key closeKey = Qt::Key_Escape) {
    bool opened = false;
    QTimer insideTheBox;
    insideTheBox.setSingleShot(true);
    QObject::connect(&insideTheBox, &QTimer::timeout, [&] {
        // If the box does not appear within WaitUntil's limit, opened stays false and no key is
        // sent.
        if (!WaitUntil([] { return FindDialogWindow(kAboutCaption) != nullptr; })) {
            return;
        }
        opened = true;
        DialogWindow* about = FindDialogWindow(kAboutCaption);
        // The key goes to the box's focused widget when it has one, so Escape travels the normal
        // key path from the focused control; otherwise it goes to the box itself.
        QTest::keyClick(about->focusWidget() != nullptr ? about->focusWidget() : about, closeKey);
    });
    // With a delay of zero the timeout still needs an event loop to be delivered. Here that loop
    // is the box's modal loop, started inside the SendMessage below.
    insideTheBox.start(0);
    dialog.SendMessage(WM_SYSCOMMAND, command);
    // This is read after the send has returned, by which time the box, if it opened, has already
    // been closed by the timer.
    return opened;
}

TEST_F(MainWindowTest, AboutCommandAndItsLowBitVariantsOpenTheBox) {
    Run([&](DialogWindow&) {
        // The test expects all sixteen values from 0x0010 to 0x001F to open the box, as the About
        // command does once its low four bits are ignored. The value 0x0020 begins the next group
        // and must not open it.
        for (UINT command = 0x0010; command <= 0x001F; ++command) {
            EXPECT_TRUE(AboutOpensFor(m_dialog, command)) << std::hex << command;
        }
        EXPECT_FALSE(AboutOpensFor(m_dialog, 0x0020));
        EXPECT_FALSE(AboutOpensFor(m_dialog, SC_MOVE));
    });
}

TEST_F(MainWindowTest, CloseCommandEndsTheRunWithoutTheBox) {
    bool opened = true;
    // opened starts true, so the expectation below shows that AboutOpensFor really ran and
    // returned false. SC_CLOSE also ends the whole run, with IDCANCEL.
    const INT_PTR result = Run([&](DialogWindow&) { opened = AboutOpensFor(m_dialog, SC_CLOSE); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(opened);
}

TEST_F(MainWindowTest, AboutBoxShowsNameVersionAndClosesEveryWay) {
    Run([&](DialogWindow& main) {
        // Each key must close the box. Space presses the focused OK button, while Return and
        // Escape are handled by the dialog itself.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
            bool checked = false;
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(WaitUntil([] { return FindDialogWindow(kAboutCaption) != nullptr; }));
                DialogWindow& about = *FindDialogWindow(kAboutCaption);
                QStringList texts;
                for (WindowImpl* control : about.Controls()) {
                    texts << control->Text();
                }
                EXPECT_TRUE(texts.contains("Dashmere Version 1.0"));
                EXPECT_TRUE(texts.contains("OK"));
                EXPECT_EQ(about.parentWidget(), &main);
                // The box is centred on its owner to within a pixel. For example, an owner 400
                // wide and a box 200 wide put the box's left edge 100 right of the owner's.
                EXPECT_NEAR(about.geometry().x() - main.geometry().x(),
                            (main.width() - about.width()) / 2, 1);
                EXPECT_NEAR(about.geometry().y() - main.geometry().y(),
                            (main.height() - about.height()) / 2, 1);
                // Focus starts on the OK button, which is why Space in the loop above presses it.
                EXPECT_EQ(WindowImplOf(about.focusWidget())->ControlId(), IDOK);
                EXPECT_FALSE(m_dialog.IsWindowEnabled()) << "the owner takes no input meanwhile";
                // This is set before the key click, because the click closes the box and ends the
                // loop that runs this lambda.
                checked = true;
                // Space presses the focused OK button; Enter and Escape are the dialog's.
                QTest::keyClick(about.focusWidget(), key);
            });
            m_dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
            EXPECT_TRUE(checked);
            // Once the send has returned, the box is gone and the owner accepts input again.
            EXPECT_EQ(FindDialogWindow(kAboutCaption), nullptr);
            EXPECT_TRUE(m_dialog.IsWindowEnabled());
        }
        // The box's own close button, too.
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(WaitUntil([] { return FindDialogWindow(kAboutCaption) != nullptr; }));
            // close() ends the box as its title-bar close button would.
            FindDialogWindow(kAboutCaption)->close();
        });
        m_dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
        EXPECT_EQ(FindDialogWindow(kAboutCaption), nullptr);
    });
}

TEST_F(MainWindowTest, MainWindowKeepsUpdatingWhileTheBoxIsOpen) {
    Run([&](DialogWindow& main) {
        // The packet is sent from inside the box's modal loop. The main window's receiver and poll
        // timer must keep working under that loop, so the new time shows while the box is still
        // open.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitUntil([] { return FindDialogWindow(kAboutCaption) != nullptr; }));
            GaugePacket packet = RealisticPacket();
            packet.Time = 777;
            Send(packet);
            EXPECT_TRUE(WaitForTime(main, 777));
            EXPECT_NE(FindDialogWindow(kAboutCaption), nullptr) << "the box is still open";
            FindDialogWindow(kAboutCaption)->close();
        });
        m_dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    });
}

TEST_F(MainWindowTest, SystemMenuEndsWithSeparatorAndAboutItem) {
    Run([&](DialogWindow&) {
        CMenu* menu = m_dialog.GetSystemMenu(false);
        ASSERT_NE(menu, nullptr);
        const auto& items = menu->Items();
        ASSERT_GE(items.size(), 3U);
        // The separator and the About item are expected as the last two items, after the standard
        // entries that begin with Restore.
        EXPECT_EQ(items[items.size() - 2].flags & MF_SEPARATOR, MF_SEPARATOR);
        EXPECT_EQ(items.back().id, IDM_ABOUTBOX);
        EXPECT_EQ(items.back().text, u"&About Dashmere...");
        EXPECT_EQ(items.front().id, SC_RESTORE);
    });
}

// The whole path a keyboard user takes: Shift+F10 opens the system menu, its
// items are greyed as a fixed-size window's are, and "A" chooses About.
TEST_F(MainWindowTest, SystemMenuOpensFromTheKeyboardAndChoosesAbout) {
    Run([&](DialogWindow& main) {
        bool sawMenu = false;
        bool sawAbout = false;
        QTimer::singleShot(0, [&] {
            // Shift+F10 below opens the menu in its own loop inside the key click; this waits for
            // the menu to appear.
            ASSERT_TRUE(WaitUntil([&] { return main.OpenMenu() != nullptr; }));
            QMenu& menu = *main.OpenMenu();
            sawMenu = true;
            QStringList enabled;
            for (QAction* action : menu.actions()) {
                if (!action->isSeparator() && action->isEnabled()) {
                    enabled << action->text();
                }
            }
            // Only these four items are enabled. Restore, Size and Maximize are greyed out, as
            // they are on a fixed-size window that is neither minimized nor maximized.
            EXPECT_EQ(enabled,
                      QStringList({"&Move", "Mi&nimize", "&Close\tAlt+F4", "&About Dashmere..."}));
            // This is queued before the A key, so it runs inside the About box's loop, which that
            // key starts from the menu.
            QTimer::singleShot(0, [&] {
                sawAbout = WaitUntil([] { return FindDialogWindow(kAboutCaption) != nullptr; });
                if (sawAbout) {
                    FindDialogWindow(kAboutCaption)->close();
                }
            });
            QTest::keyClick(&menu, Qt::Key_A);
        });
        QTest::keyClick(main.focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(sawMenu);
        // The About box may open only after the menu's loop has returned, so sawAbout is waited
        // for rather than read at once.
        EXPECT_TRUE(WaitUntil([&] { return sawAbout; }));
    });
}

}  // namespace
