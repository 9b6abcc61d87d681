// The dialog's keys whatever the desktop's theme: the suite runs these once on the
// offscreen platform's theme and once with a theme whose buttons take Return and
// Enter as a press (DASHMERE_TEST_THEME=enter-presses-buttons).

#include <QAccessible>
#include <QCheckBox>
#include <QTest>
#include <functional>

#include "tests/window/main_window_fixture.h"

namespace {

// This is true in the suite's second run, where the test main installs the theme whose buttons
// take Return and Enter as a press.
bool ForcedThemeIsOn() {
    return qEnvironmentVariable("DASHMERE_TEST_THEME") == QLatin1String("enter-presses-buttons");
}

// Without this, the runs with the forced theme would prove nothing.
TEST(KeyboardTheme, ToolkitCheckBoxTakesEnterOnlyUnderTheForcedTheme) {
    // This is a toolkit check box outside the dialog. Return checks it only under the forced
    // theme, which shows that that run really changes how buttons treat Return.
    QCheckBox plain(QStringLiteral("toolkit's own"));
    QTest::keyClick(&plain, Qt::Key_Return);
    EXPECT_EQ(plain.isChecked(), ForcedThemeIsOn());
}

// Describes one way of ending the run: the action runs inside the window, and expected is the
// result RunModal must return.
struct EndCase {
    const char* name;
    std::function<void(DialogWindow&)> action;
    INT_PTR expected;
};

TEST_F(MainWindowTest, EnterEscapeAndCloseEndTheRun) {
    // The first case is a control. An empty action leaves the window open, so the harness reports
    // kLeftOpenByTest, which shows that the other results come from their keys.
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
        // Each case needs a fresh window, registered as the application's main window as the
        // fixture does, because every run destroys its window.
        CDashmereDlg dialog(nullptr, kAnyFreePort);
        AfxGetApp()->m_pMainWnd = &dialog;
        EXPECT_EQ(RunModal(dialog,
                           [&](DialogWindow& w) {
                               endCase.action(w);
                               // Lets the queued key or close events be handled before the steps
                               // return.
                               QCoreApplication::processEvents();
                           }),
                  endCase.expected);
        EXPECT_EQ(dialog.m_hWnd, nullptr) << "the window is destroyed with the run";
    }
}

TEST_F(MainWindowTest, EnterOnEveryBoxEndsTheRunWithOkAndLeavesItsMark) {
    // Under either theme, Return and keypad Enter on a focused box must end the run with IDOK and
    // leave the box unchecked. The window therefore treats Enter as the dialog's default action,
    // not as a press of the box.
    for (const int id : kMarkIds) {
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                             std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
            SCOPED_TRACE(testing::Message() << "box " << id << ", key " << std::hex << key);
            CDashmereDlg dialog(nullptr, kAnyFreePort);
            AfxGetApp()->m_pMainWnd = &dialog;
            const INT_PTR result = RunModal(dialog, [&](DialogWindow& window) {
                QCheckBox& box = BoxAt(window, id);
                // The focus is moved as a user tabbing there would move it, and the assertion
                // confirms that it really moved.
                box.setFocus(Qt::TabFocusReason);
                ASSERT_EQ(window.focusWidget(), &box);
                QTest::keyClick(&box, key, modifiers);
                EXPECT_EQ(CheckOf(window, id), BST_UNCHECKED);
            });
            EXPECT_EQ(result, IDOK);
        }
    }
}

TEST_F(MainWindowTest, SpaceTogglesPitLimiterOnlyAndKeepsTheRunGoing) {
    Run([&](DialogWindow& window) {
        for (const int id : kMarkIds) {
            QCheckBox& box = BoxAt(window, id);
            box.setFocus(Qt::TabFocusReason);
            QTest::keyClick(&box, Qt::Key_Space);
            // Space presses the focused box, but only Pit limiter changes its mark; the other
            // boxes stay unchecked and the window stays open.
            EXPECT_EQ(CheckOf(window, id), id == kPitLimiter ? BST_CHECKED : BST_UNCHECKED) << id;
        }
        EXPECT_TRUE(window.isVisible());
    });
}

// What an assistive tool can do to each box: a plain box offers no action that
// touches its mark; the automatic one offers a toggle, which works as a click.
TEST_F(MainWindowTest, AssistiveToolsToggleOnlyTheAutomaticBox) {
    Run([&](DialogWindow& window) {
        for (const int id : kMarkIds) {
            SCOPED_TRACE(id);
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&BoxAt(window, id));
            ASSERT_NE(box, nullptr);
            QAccessibleActionInterface* actions = box->actionInterface();
            ASSERT_NE(actions, nullptr);
            const QStringList names = actions->actionNames();
            // Only Pit limiter offers the toggle action, and no box offers press.
            EXPECT_EQ(names.contains(QAccessibleActionInterface::toggleAction()),
                      id == kPitLimiter);
            EXPECT_FALSE(names.contains(QAccessibleActionInterface::pressAction()));
            for (const QString& name : names) {
                const int before = CheckOf(window, id);
                actions->doAction(name);
                // Gives the action's effect time to be processed before the mark is read again.
                QTest::qWait(1);
                const bool toggles =
                    id == kPitLimiter && name == QAccessibleActionInterface::toggleAction();
                // Every offered action is tried, and each must change the mark exactly when it is
                // Pit limiter's toggle.
                EXPECT_EQ(CheckOf(window, id) != before, toggles) << qPrintable(name);
            }
            // Whatever a tool did, the box still reads as a check box with its mark.
            EXPECT_EQ(box->role(), QAccessible::CheckBox);
            EXPECT_TRUE(box->state().checkable);
            EXPECT_EQ(box->state().checked != 0, CheckOf(window, id) == BST_CHECKED);
        }
    });
}

}  // namespace
