#pragma once

#include "platform/dialog.h"

// The About box: template 100, naming the program and its version.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    const MessageMap* GetMessageMap() const override;
};
