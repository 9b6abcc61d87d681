#pragma once

#include <string>

#include "platform/cmd_target.h"
#include "platform/types.h"

class CWnd;

// The application object. Exactly one exists, built during static initialisation;
// the layer's process entry calls InitInstance and, if that returns true, runs the
// layer's own message loop. The exit code is ExitInstance's.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char16_t* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return true; }
    virtual int Run();
    virtual int ExitInstance();

    HICON LoadIcon(UINT id) const;

    // Named after the executable when the program gives no name.
    std::u16string m_pszAppName;
    CWnd* m_pMainWnd = nullptr;

    // The framework's handler of the help command, for programs that map it.
    void OnHelp();
};

CWinApp* AfxGetApp();

// Starts the sockets layer for the rest of the process; false when it cannot.
bool AfxSocketInit();

// A message box with the text of string resource `stringId` and the application's
// name as caption; MB_OK gets the exclamation icon. Returns the button chosen.
int AfxMessageBox(UINT stringId, UINT type = MB_OK);

// Lets a test stand in for the system's sockets start-up.
void AfxSetSocketStartupForTesting(bool (*startup)());
