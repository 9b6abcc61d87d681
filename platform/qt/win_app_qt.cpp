#include <QApplication>
#include <QMessageBox>

#include "platform/qt/icons.h"
#include "platform/resource_table.h"
#include "platform/win_app.h"

namespace {
CWinApp* g_app = nullptr;
bool (*g_socketStartup)() = nullptr;
}  // namespace

CWinApp::CWinApp(const char16_t* appName) {
    if (appName != nullptr) {
        m_pszAppName = appName;
    }
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return g_app;
}

int CWinApp::Run() {
    return QApplication::exec();
}

int CWinApp::ExitInstance() {
    return 0;
}

HICON CWinApp::LoadIcon(UINT id) const {
    return LoadIconResource(id);
}

// No help file ships with the program, so the help command has nothing to open.
void CWinApp::OnHelp() {}

// POSIX sockets need no start-up; a test may put a failing one in its place.
bool AfxSocketInit() {
    return g_socketStartup == nullptr || g_socketStartup();
}

void AfxSetSocketStartupForTesting(bool (*startup)()) {
    g_socketStartup = startup;
}

int AfxMessageBox(UINT stringId, UINT type) {
    const std::u16string_view text = LoadResourceString(stringId);
    const std::u16string caption = g_app != nullptr ? g_app->m_pszAppName : std::u16string();
    // A plain OK box gets the exclamation icon, as the framework gives it.
    const QMessageBox::Icon icon = (type & 0xF0) == 0 || (type & 0xF0) == MB_ICONEXCLAMATION
                                       ? QMessageBox::Warning
                                       : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdU16String(caption),
                    QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}
