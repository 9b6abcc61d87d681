// The window tests run a real QApplication; CTest starts them on the offscreen
// platform with its FreeType font engine, so that text has real metrics, and
// once more with DASHMERE_TEST_THEME=enter-presses-buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "app/dashmere_app.h"
#include "tests/window/enter_presses_buttons_theme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Also when started by hand or for listing its tests, outside CTest.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen:fontengine=freetype");
    }
    QApplication toolkit(argc, argv);
    if (qEnvironmentVariable("DASHMERE_TEST_THEME") == QLatin1String("enter-presses-buttons")) {
        InstallEnterPressesButtonsTheme();
    }
    CDashmereApp app;  // the application object the windows expect
    app.m_pszAppName = u"dashmere";
    const int result = RUN_ALL_TESTS();
    UninstallEnterPressesButtonsTheme();
    // Every test runs its windows inside itself; none may be left behind.
    if (!QApplication::topLevelWidgets().isEmpty()) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                std::fprintf(stderr, "window left open: %s\n", qPrintable(widget->windowTitle()));
                return 1;
            }
        }
    }
    return result;
}
