// The Wine end-to-end test's eyes and hands inside Windows: it reads the program's
// windows from outside, as a user's tools would, and types on the keyboard. It
// answers one command per line on standard input with one JSON line.
//
//   wait-window TIMEOUT-MS CAPTION     the visible dialog with that caption
//   windows CAPTION                    every visible dialog with that caption
//   process-windows PROCESS-ID         every visible top-level window of a process
//   wait-gone WINDOW TIMEOUT-MS        whether the window is destroyed in time
//   read WINDOW                        caption, state and every control
//   geometry TEMPLATE-ID WINDOW [DPI]  control rectangles against the template
//   fit TEMPLATE-ID WINDOW [DPI]       static texts against their controls
//   dialog-units TEMPLATE-ID           the layers' dialog-unit rules against the system's
//   dpi-changed WINDOW DPI             sends WM_DPICHANGED as for a move to DPI
//   keys WINDOW KEYS                   types KEYS into the window, e.g. alt+space
//   click WINDOW ID                    clicks the middle of a control
//   post WINDOW MESSAGE WPARAM         posts a message
//   menu-open TIMEOUT-MS               whether a pop-up menu is open in time
//   work-area                          the screen's work area
//   resources WINDOW                   the resources of the window's executable
//   sockets-start MAJOR MINOR          starts Windows Sockets, then makes a socket
//   quit
//
// It reads every window in physical pixels, as a per-monitor aware program.

#include <iostream>
#include <sstream>
#include <string>

#include "tests/e2e/wine/probe/dialog_geometry.h"
#include "tests/e2e/wine/probe/dialog_unit_rules.h"
#include "tests/e2e/wine/probe/executable_resources.h"
#include "tests/e2e/wine/probe/json_line.h"
#include "tests/e2e/wine/probe/keyboard_input.h"
#include "tests/e2e/wine/probe/polling.h"
#include "tests/e2e/wine/probe/sockets_start.h"
#include "tests/e2e/wine/probe/template_data.h"
#include "tests/e2e/wine/probe/text_fit.h"
#include "tests/e2e/wine/probe/window_reading.h"

namespace {

JsonObject Error(const std::string& message) {
    return JsonObject().Add("error", std::u16string(message.begin(), message.end()));
}

std::string Rest(std::istringstream& words) {
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

long long Number(HWND window) {
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
}

JsonObject WithTemplate(std::istringstream& words,
                        JsonObject (*answer)(HWND, const TemplateData&, int)) {
    unsigned id = 0;
    std::string window;
    int dpi = 0;
    words >> id >> window;
    words >> dpi;  // optional
    const std::optional<TemplateData> dialogTemplate = FindTemplateData(id);
    if (!dialogTemplate || window.empty()) {
        return Error("no template " + std::to_string(id));
    }
    return answer(HandleFrom(window), *dialogTemplate, dpi);
}

// WM_DPICHANGED as the system sends it when a window moves to a display of another
// scale: the new DPI, and the window's rectangle scaled to it, at its top left. The
// rectangle is put into the program's own memory, where its window procedure reads it.
JsonObject SendDpiChanged(HWND window, int dpi) {
    RECT frame{};
    GetWindowRect(window, &frame);
    const int from = static_cast<int>(GetDpiForWindow(window));
    const RECT suggested{frame.left, frame.top,
                         frame.left + MulDiv(frame.right - frame.left, dpi, from),
                         frame.top + MulDiv(frame.bottom - frame.top, dpi, from)};
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    void* remote = process != nullptr ? VirtualAllocEx(process, nullptr, sizeof suggested,
                                                       MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                                      : nullptr;
    bool sent = false;
    if (remote != nullptr &&
        WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
        DWORD_PTR result = 0;
        sent = SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                   reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                                   &result) != 0;
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    if (process != nullptr) {
        CloseHandle(process);
    }
    return JsonObject()
        .Add("sent", sent)
        .Add("suggested",
             std::vector<int>{suggested.left, suggested.top, suggested.right, suggested.bottom});
}

JsonObject Answer(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "wait-window") {
        int timeoutMs = 0;
        words >> timeoutMs;
        const std::string caption = Rest(words);
        const HWND window = WaitForDialog(std::wstring(caption.begin(), caption.end()), timeoutMs);
        return JsonObject().Add("window", Number(window));
    }
    if (command == "windows") {
        const std::string caption = Rest(words);
        std::vector<JsonObject> windows;
        for (const HWND window : FindDialogs(std::wstring(caption.begin(), caption.end()))) {
            windows.push_back(ReadDialog(window).Add("window", Number(window)));
        }
        return JsonObject().Add("windows", windows);
    }
    if (command == "process-windows") {
        DWORD processId = 0;
        words >> processId;
        std::vector<JsonObject> windows;
        for (const HWND window : ProcessWindows(processId)) {
            const std::wstring className = ClassOf(window);
            windows.push_back(JsonObject()
                                  .Add("class", std::u16string(className.begin(), className.end()))
                                  .Add("caption", WindowText(window)));
        }
        return JsonObject().Add("windows", windows);
    }
    if (command == "wait-gone") {
        std::string window;
        int timeoutMs = 0;
        words >> window >> timeoutMs;
        return JsonObject().Add("gone", WaitUntilGone(HandleFrom(window), timeoutMs));
    }
    if (command == "read") {
        std::string window;
        words >> window;
        return ReadDialog(HandleFrom(window));
    }
    if (command == "geometry") {
        return WithTemplate(words, &DialogGeometry);
    }
    if (command == "fit") {
        return WithTemplate(words, &StaticTextFit);
    }
    if (command == "dialog-units") {
        unsigned id = 0;
        words >> id;
        const std::optional<TemplateData> dialogTemplate = FindTemplateData(id);
        return dialogTemplate ? DialogUnitRules(*dialogTemplate)
                              : Error("no template " + std::to_string(id));
    }
    if (command == "keys") {
        std::string window;
        std::string keys;
        words >> window >> keys;
        return JsonObject().Add("typed", TypeKeys(HandleFrom(window), keys));
    }
    if (command == "dpi-changed") {
        std::string window;
        int dpi = 0;
        words >> window >> dpi;
        return SendDpiChanged(HandleFrom(window), dpi);
    }
    if (command == "click") {
        std::string window;
        int id = 0;
        words >> window >> id;
        return JsonObject().Add("clicked", ClickControl(HandleFrom(window), id));
    }
    if (command == "post") {
        std::string window;
        unsigned message = 0;
        unsigned long long wParam = 0;
        words >> window >> message >> wParam;
        return JsonObject().Add("posted",
                                PostMessageW(HandleFrom(window), message, wParam, 0) != FALSE);
    }
    if (command == "menu-open") {
        int timeoutMs = 0;
        words >> timeoutMs;
        const bool open = PollUntil(timeoutMs, [] {
            const HWND menu = FindWindowW(L"#32768", nullptr);
            return menu != nullptr && IsWindowVisible(menu);
        });
        return JsonObject().Add("open", open);
    }
    if (command == "work-area") {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        return JsonObject().Add("work_area",
                                std::vector<int>{area.left, area.top, area.right, area.bottom});
    }
    if (command == "resources") {
        std::string window;
        words >> window;
        return ExecutableResources(HandleFrom(window));
    }
    if (command == "sockets-start") {
        int major = 0;
        int minor = 0;
        words >> major >> minor;
        return SocketsStart(major, minor);
    }
    return Error("unknown command: " + line);
}

}  // namespace

int main() {
    BecomePerMonitorDpiAware();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == "quit") {
            break;
        }
        std::cout << Answer(line).Text() << std::endl;
    }
    return 0;
}
