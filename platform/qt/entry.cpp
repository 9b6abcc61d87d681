// The process entry: the toolkit's application, then the program's application
// object, which was built during static initialisation.

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "platform/win_app.h"

namespace {

// Until the toolkit has a display, its complaints are held back: if it cannot get
// one, the user gets one line instead of a crash.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/,
                           const QString& /*message*/) {
    if (type == QtFatalMsg) {
        std::fputs("dashmere: cannot open a window: no X11 or Wayland display is available\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fputs("dashmere: no application object\n", stderr);
        return EXIT_FAILURE;
    }
    // The readout repaints a few small rectangles up to a hundred times a second. On
    // X11, sending them over the connection costs the program and the server less
    // than shared-memory images, which the toolkit synchronises with the server
    // (measured with bench/run-program). A user's own setting wins.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
    QApplication toolkit(argc, argv);
    qInstallMessageHandler(previous);
    // Lets docks and task bars match the window with the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.dashmere.Dashmere"));

    if (app->m_pszAppName.empty()) {
        app->m_pszAppName =
            QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdU16String();
    }
    if (app->InitInstance()) {
        app->Run();
    }
    return app->ExitInstance();
}
