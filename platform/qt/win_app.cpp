/*
 * Backs the application class with Qt: the toolkit's event loop runs it, icons come from the
 * resource table, and layer message boxes show plain text with only an OK button.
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

int ShowLayerMessageBox(const CWnd* /*owner*/, std::u16string_view text,
                        std::u16string_view caption, UINT type) {
    // Only the exclamation icon bits give a warning; any other icon, or none, shows as
    // information.
    const QMessageBox::Icon icon = (type & MB_ICONMASK) == MB_ICONEXCLAMATION
                                       ? QMessageBox::Warning
                                       : QMessageBox::Information;
    QMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}
