// The process entry: the toolkit's application, then the program's application
// object, which was built during static initialisation.

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/common/run_application.h"
#include "platform/qt/held_back_stderr.h"
#include "platform/qt/platform_plugin_problem.h"
#include "platform/qt/startup_failure.h"
#include "platform/qt/window_faces.h"

namespace {

// Until the toolkit has a display, what it says is held back: if it cannot get one,
// the user gets one line saying why instead of its messages and an abort. A user who
// asks for the toolkit's diagnostics gets them as well, as they come.
std::vector<ToolkitMessage>* g_startupMessages = nullptr;
std::optional<HeldBackStderr>* g_heldBackStderr = nullptr;
QtMessageHandler g_toolkitHandler = nullptr;

DisplaySettings DisplaysFromEnvironment() {
    return {qEnvironmentVariable("DISPLAY").toStdString(),
            qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
            qEnvironmentVariable("QT_QPA_PLATFORM").toStdString()};
}

// Plugin debugging and logging rules are how the toolkit's messages are asked for.
bool ToolkitDiagnosticsAskedFor() {
    return !qEnvironmentVariableIsEmpty("QT_DEBUG_PLUGINS") ||
           !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    g_startupMessages->push_back(
        {context.category != nullptr ? context.category : "default", message.toStdString()});
    if (!g_heldBackStderr->has_value()) {
        g_toolkitHandler(type, context, message);
    }
    if (type == QtFatalMsg) {
        g_heldBackStderr->reset();
        const std::string reason = StartupFailureReason(
            *g_startupMessages, DisplaysFromEnvironment(), PlatformPluginProblem);
        std::fprintf(stderr, DASHMERE_PROGRAM_NAME ": cannot open a window: %s\n", reason.c_str());
        std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The readout repaints a few small rectangles up to a hundred times a second. On
    // X11, sending them over the connection costs the program and the server less
    // than shared-memory images, which the toolkit synchronises with the server
    // (measured with bench/run-program). A user's own setting wins.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // The window takes no typed text, so it needs no input method. Without this the
    // toolkit still loads one and, on Wayland, follows the compositor's text-input
    // focus, which with Qt 6.8 prints warnings at exit when the surface is gone first.
    if (qEnvironmentVariableIsEmpty("QT_IM_MODULE")) {
        qputenv("QT_IM_MODULE", "none");
    }

#ifndef DASHMERE_EVERY_FONT
    // The toolkit reads every installed font before its first picture; it is shown
    // only the few the window draws with (measured with bench/program/run-startup).
    std::optional<WindowFaces> windowFaces(std::in_place);
#endif

    // The program takes no command line: the toolkit hears only the program's name,
    // so that none of its own options (-style, -reverse, -platform ...) applies.
    // Its environment variables work as for any program of the toolkit.
    char fallbackName[] = DASHMERE_PROGRAM_NAME;
    char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName;
    int toolkitArgc = 1;
    char* toolkitArgv[] = {programName, nullptr};

    std::vector<ToolkitMessage> startupMessages;
    std::optional<HeldBackStderr> heldBackStderr;
    if (!ToolkitDiagnosticsAskedFor()) {
        heldBackStderr.emplace();
    }
    g_startupMessages = &startupMessages;
    g_heldBackStderr = &heldBackStderr;
    g_toolkitHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication toolkit(toolkitArgc, toolkitArgv);
    qInstallMessageHandler(g_toolkitHandler);
    heldBackStderr.reset();
    g_startupMessages = nullptr;
    g_heldBackStderr = nullptr;
    // Lets docks and task bars match the window with the installed desktop entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DASHMERE_APP_ID));
#ifndef DASHMERE_EVERY_FONT
    windowFaces->MakeCurrent();
    windowFaces.reset();
#endif

    const int status = RunApplication(
        QFileInfo(QString::fromLocal8Bit(programName)).completeBaseName().toStdU16String());
    // The program's own objects are gone by now, the window and its socket with
    // them. What is left is the toolkit's teardown, and on Wayland that can deadlock
    // with the toolkit's event thread (seen with Qt 6.4 and 6.8 under kwin on a
    // loaded machine): a process with no window that never ends, and that a second
    // start would find still holding the port. Nothing in that teardown needs doing
    // on the way out, so there the process ends at once.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
