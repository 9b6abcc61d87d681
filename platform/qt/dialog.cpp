/*
 * Runs a template dialog modally: it builds the DialogWindow, binds the CDialog to it and points
 * the dialog's m_hWnd at it. It then runs the dialog's init step, handles focus and centring, and
 * enters the window's own event loop until End is called. While the loop runs, the owner is marked
 * as having a modal child and is told each time the loop goes idle.
 */
#include <QAbstractEventDispatcher>

#include "platform/common/dialog_placement.h"
#include "platform/common/layer_internal.h"
#include "platform/dialog.h"
#include "platform/qt/dialog_window.h"
#include "platform/win_app.h"

INT_PTR layer::RunModal(CDialog& dialog, const DialogTemplate& dialogTemplate, CWnd* owner) {
    HWND ownerImpl = owner != nullptr ? owner->m_hWnd : nullptr;

    DialogWindow window(dialogTemplate, ownerImpl != nullptr ? &ownerImpl->Widget() : nullptr);
    window.Bind(dialog);
    dialog.m_hWnd = &window;

    // The geometry is recorded before init so that CentresAfterInit can tell whether the init step
    // moved or resized the window.
    const QRect placed = window.geometry();
    const bool focusFirstTabStop = DialogAccess::InitDialog(dialog);
    // EndDialog called during init sets the end state, and the loop is then never entered.
    if (window.HasEnded()) {
        return window.EndResult();
    }
    if (focusFirstTabStop) {
        window.FocusFirstTabStop();
    }
    // Centring happens after init and focus, so it uses the window's final size.
    if (CentresAfterInit(dialogTemplate, window.geometry() != placed)) {
        window.CentreOverOwnerOrScreen();
    }

    QMetaObject::Connection idle;
    if (ownerImpl != nullptr) {
        ownerImpl->ModalChildOpened();
        // The owner hears whenever this dialog's loop has nothing left to do.
        idle = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &window,
            [ownerImpl, handle = static_cast<HWND>(&window)] {
                // The owner gets WM_ENTERIDLE with MSGF_DIALOGBOX and this dialog's handle each
                // time the loop is about to block.
                ownerImpl->Send(WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(handle));
            });
    }
    const int result = window.exec();
    if (ownerImpl != nullptr) {
        // Disconnected before ModalChildClosed, so the owner hears no idle messages after it has
        // been told the child is gone.
        QObject::disconnect(idle);
        ownerImpl->ModalChildClosed();
    }
    return result;
}

void CDialog::EndDialog(int result) {
    // Ending a dialog that has no window does nothing.
    if (m_hWnd != nullptr) {
        m_hWnd->End(result);
    }
}
