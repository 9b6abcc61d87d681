#pragma once

#include "platform/win_app.h"

// The application: starts the sockets layer, then runs the main window modally
// for the whole life of the program.
class CDashmereApp : public CWinApp {
public:
    CDashmereApp() = default;
    bool InitInstance() override;

protected:
    const MessageMap* GetMessageMap() const override;
};
