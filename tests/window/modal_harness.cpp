/*
 * Drives modal dialogs from inside their own event loop for tests. RunModal queues the test steps
 * on a zero-delay timer, which fires only once DoModal's loop processes events, and arms a
 * watchdog that ends every dialog window after 20 seconds. The steps use WaitUntil to poll for
 * state and FindDialogWindow to find a dialog by its caption.
 */
#include "tests/window/modal_harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "platform/qt/dialog_window.h"

namespace {
constexpr int kWatchdogMs = 20000;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        // qWait processes events while it sleeps, so the condition can change between checks; a
        // condition that already holds returns true even with a zero timeout.
        QTest::qWait(5);
    }
    return true;
}

DialogWindow* FindDialogWindow(const QString& caption) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<DialogWindow*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == caption) {
            return dialog;
        }
    }
    return nullptr;
}

INT_PTR RunModal(CDialog& dialog, const std::function<void(DialogWindow&)>& steps) {
    QTimer::singleShot(0, [&dialog, &steps] {
        auto* window = dynamic_cast<DialogWindow*>(dialog.m_hWnd);
        if (window == nullptr) {
            ADD_FAILURE() << "the dialog has no window inside its modal run";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        steps(*window);
        // The dialog is ended only if it still has this window and the steps did not end it, so
        // RunModal then returns kLeftOpenByTest.
        if (dialog.m_hWnd == window && !window->HasEnded()) {
            window->End(static_cast<int>(kLeftOpenByTest));
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "modal run hung; ending every dialog";
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* open = dynamic_cast<DialogWindow*>(widget)) {
                open->End(static_cast<int>(kLeftOpenByTest));
            }
        }
    });
    // The watchdog is local, so it stops when DoModal returns.
    watchdog.start(kWatchdogMs);
    return dialog.DoModal();
}
