#include "ui/about_dlg.h"

#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
}

// The box handles nothing itself: OK, Enter, Escape and close are the dialog's own.
const MessageMap* CAboutDlg::GetMessageMap() const {
    static const MessageMap kMap{CDialog::GetMessageMap(), {}};
    return &kMap;
}
