/*
 * Without an application object the run fails at once. If InitInstance returns false, Run is
 * skipped, but ExitInstance still supplies the exit code.
 */
#include "platform/common/run_application.h"

#include <cstdlib>

#include "platform/win_app.h"

int RunApplication(std::u16string_view executableBaseName) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return EXIT_FAILURE;
    }
    if (app->m_pszAppName.empty()) {
        app->m_pszAppName = executableBaseName;
    }
    if (app->InitInstance()) {
        app->Run();
    }
    return app->ExitInstance();
}
