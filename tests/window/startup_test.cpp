/*
 * Checks both outcomes of the program's start-up. With socket start-up made to fail through a test
 * hook, the program must show one warning box and no main window; with working sockets, it must go
 * straight to the main window. Each test queues its checks on a zero-delay timer so they run
 * inside the modal loop that InitInstance enters. The checks end that loop by clicking OK or by
 * closing the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/dashmere_app.h"
#include "platform/qt/dialog_window.h"
#include "tests/window/modal_harness.h"

namespace {

bool FailingSocketStartup() {
    return false;
}

// Puts the failing start-up in place for one test.
struct FailingSockets {
    FailingSockets() { AfxSetSocketStartupForTesting(&FailingSocketStartup); }
    // Passing null puts the default start-up back, so later tests start with working sockets.
    ~FailingSockets() { AfxSetSocketStartupForTesting(nullptr); }
};

TEST(StartupTest, SocketsFailureShowsTheOneMessageAndNoWindow) {
    FailingSockets failing;
    bool sawBox = false;
    bool sawMainWindow = false;
    QTimer::singleShot(0, [&] {
        // A fatal assertion here only leaves the lambda; sawBox then stays false, and that is what
        // fails the test.
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        sawMainWindow = FindDialogWindow("Dashmere") != nullptr;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        sawBox = true;
        EXPECT_EQ(box->text(), "Windows sockets initialization failed.");
        EXPECT_EQ(box->windowTitle(), "dashmere");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(AfxGetApp()->InitInstance());
    EXPECT_TRUE(sawBox);
    EXPECT_FALSE(sawMainWindow);
}

TEST(StartupTest, WorkingSocketsGoStraightToTheMainWindow) {
    bool sawMainWindow = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return FindDialogWindow("Dashmere") != nullptr; }));
        sawMainWindow = true;
        EXPECT_EQ(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), nullptr);
        EXPECT_EQ(AfxGetApp()->m_pMainWnd, CWnd::FromHandle(FindDialogWindow("Dashmere")));
        FindDialogWindow("Dashmere")->close();
    });
    EXPECT_FALSE(AfxGetApp()->InitInstance()) << "the framework's loop never runs";
    EXPECT_TRUE(sawMainWindow);
    // Closing the main window is expected to leave m_pMainWnd null.
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
}

}  // namespace
