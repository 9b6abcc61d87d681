// The process entry: the program's application object, built during static
// initialisation, is started and ended here.

#include <cstdlib>

#include "platform/win32/native_window.h"
#include "platform/win_app.h"

int main() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return EXIT_FAILURE;
    }
    if (app->m_pszAppName.empty()) {
        app->m_pszAppName = native::ModuleBaseName();
    }
    if (app->InitInstance()) {
        app->Run();
    }
    return app->ExitInstance();
}
