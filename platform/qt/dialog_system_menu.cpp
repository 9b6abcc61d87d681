/*
 * Shows and runs the dialog's system menu. The CMenu m_systemMenu holds the items and is rebuilt
 * from the window style on reset; opening it refreshes the item states, copies them into a
 * temporary QMenu and runs that menu's own loop, during which the window is told it is idle. The
 * chosen item's ID comes back as WM_SYSCOMMAND, the same path the close button and the keys use.
 */
#include <QAbstractEventDispatcher>
#include <QContextMenuEvent>
#include <QMenu>

#include "platform/common/system_menu.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_text.h"

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse context menu opens at the cursor; one from the keyboard opens at the window's
    // top-left corner.
    OpenSystemMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                               : mapToGlobal(QPoint(0, 0)));
}

void DialogWindow::ResetSystemMenu() {
    m_systemMenu = DefaultSystemMenu(m_style);
}

CMenu* DialogWindow::SystemMenu(bool revert) {
    // A window without WS_SYSMENU has no system menu, and SystemMenu returns nullptr.
    if ((m_style & WS_SYSMENU) == 0) {
        return nullptr;
    }
    // Reverting discards whatever the program changed and rebuilds the default menu from the
    // style.
    if (revert) {
        ResetSystemMenu();
    }
    return &m_systemMenu;
}

void DialogWindow::OpenSystemMenu(QPoint globalPosition) {
    // A second request while the menu is open is ignored, so menus do not nest.
    if ((m_style & WS_SYSMENU) == 0 || m_openMenu != nullptr) {
        return;
    }
    // The states are refreshed from the window's minimised and maximised state just before the
    // menu is shown.
    UpdateSystemMenuStates(m_systemMenu, m_style, isMinimized(), isMaximized());
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("System"));
    for (const CMenu::Item& item : m_systemMenu.Items()) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(ToQString(item.text));
        // The command ID travels in the action's data and is read back after the loop.
        action->setData(item.id);
        action->setEnabled((item.flags & MF_GRAYED) == 0);
    }
    m_openMenu = &menu;
    // While the menu's loop runs, the window hears that it is idle, as owners of
    // modal loops do.
    const auto idle = connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                                  // Sent with MSGF_MENU each time the menu's loop is about to
                                  // block.
                                  Send(WM_ENTERIDLE, MSGF_MENU,
                                       reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
                              });
    QAction* chosen = menu.exec(globalPosition);
    disconnect(idle);
    // Cleared once the loop returns, since the QMenu lives only on this stack frame.
    m_openMenu = nullptr;
    // Dismissing the menu without a choice sends nothing.
    if (chosen != nullptr) {
        Send(WM_SYSCOMMAND, chosen->data().toUInt());
    }
}
