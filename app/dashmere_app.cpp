#include "app/dashmere_app.h"

#include "resources/resource_ids.h"
#include "ui/dashmere_dlg.h"

const MessageMap* CDashmereApp::GetMessageMap() const {
    static constexpr MessageMapEntry kEntries[] = {
        OnCommand<ID_HELP, &CWinApp::OnHelp>(),
    };
    static const MessageMap kMap{CWinApp::GetMessageMap(), kEntries};
    return &kMap;
}

// Returns false in every case, so that the layer goes straight to its exit
// processing once the main window has closed.
bool CDashmereApp::InitInstance() {
    CWinApp::InitInstance();
    if (!AfxSocketInit()) {
        AfxMessageBox(IDP_SOCKETS_INIT_FAILED);
        return false;
    }
    CDashmereDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
