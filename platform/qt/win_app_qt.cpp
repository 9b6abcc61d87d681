/*
 * Backs the application class with Qt, but its message box takes a string resource id, loading the
 * text from the resource table and the caption from the application's name.
 */
#include <QApplication>
#include <QMessageBox>

#include "platform/common/layer_internal.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_text.h"
#include "platform/resource_table.h"
#include "platform/win_app.h"

int CWinApp::Run() {
    return QApplication::exec();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return LoadIconResource(id);
}

// POSIX sockets need no start-up.
bool StartSocketLayer() {
    return true;
}

int AfxMessageBox(UINT stringId, UINT type) {
    const std::u16string_view text = LoadResourceString(stringId);
    const CWinApp* app = AfxGetApp();
    // Before any application object exists, the caption is left empty.
    const std::u16string caption = app != nullptr ? app->m_pszAppName : std::u16string();
    // A plain OK box gets the exclamation icon, as the framework gives it.
    const QMessageBox::Icon icon = (type & 0xF0) == 0 || (type & 0xF0) == MB_ICONEXCLAMATION
                                       ? QMessageBox::Warning
                                       : QMessageBox::Information;
    QMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    // The box offers only OK, so IDOK is returned whatever buttons `type` asks for.
    return IDOK;
}
