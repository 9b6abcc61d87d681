#include "platform/qt/dialog_window.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include "platform/qt/accessibility.h"
#include "platform/qt/controls_qt.h"
#include "platform/qt/icons.h"

namespace {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle) {
    // A window with its own task-bar entry is a normal top-level window to the
    // window manager; other dialogs are transient dialogs of their owner.
    Qt::WindowFlags flags = (exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((style & WS_MINIMIZEBOX) != 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((style & WS_MAXIMIZEBOX) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    return flags;
}

WPARAM CommandParameter(int id, UINT notification) {
    return (static_cast<WPARAM>(notification) << 16) | (static_cast<WPARAM>(id) & 0xFFFF);
}

}  // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, QWidget* ownerWidget)
    : QDialog(ownerWidget, FlagsFor(dialogTemplate.style, dialogTemplate.exStyle)),
      m_style(dialogTemplate.style),
      m_fonts(ResolveDialogFonts(dialogTemplate.fontName, dialogTemplate.fontPointSize)) {
    InstallAccessibilityFactory();
    setWindowTitle(ToQString(dialogTemplate.caption));
    setFont(m_fonts.dialog);
    const RECT client = MapDialogRect(dialogTemplate.bounds, m_fonts.units);
    setFixedSize(client.Width(), client.Height());
    setSizeGripEnabled(false);
    BuildControls(dialogTemplate);
    ResetSystemMenu();
}

DialogWindow::~DialogWindow() {
    for (const auto& [id, toolkitId] : m_timers) {
        killTimer(toolkitId);
    }
}

void DialogWindow::BuildControls(const DialogTemplate& dialogTemplate) {
    for (const DialogControl& control : dialogTemplate.controls) {
        const RECT pixels = MapDialogRect(control.bounds, m_fonts.units);
        const QString text = ToQString(control.text);
        WindowImpl* impl = nullptr;
        if (control.controlClass == ControlClass::Static) {
            if ((control.style & SS_TYPEMASK) == SS_ICON) {
                auto* icon = new StaticIcon(this, LoadIconResource(control.iconId));
                const int size = GetSystemMetrics(SM_CXICON);
                icon->setGeometry(pixels.left, pixels.top, size, size);
                impl = icon;
            } else {
                auto* label = new StaticText(this, m_fonts.staticText, text);
                label->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
                impl = label;
            }
        } else {
            const DWORD kind = control.style & BS_TYPEMASK;
            QAbstractButton* button = nullptr;
            if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
                auto* box = new CheckBox(this, text, kind == BS_AUTOCHECKBOX);
                button = box;
                impl = box;
            } else {
                auto* push = new PushButton(this, text, kind == BS_DEFPUSHBUTTON);
                button = push;
                impl = push;
            }
            button->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
            button->setFocusPolicy((control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                     : Qt::ClickFocus);
            const int id = control.id;
            connect(button, &QAbstractButton::clicked, this, [this, id, impl] {
                Send(WM_COMMAND, CommandParameter(id, BN_CLICKED), reinterpret_cast<LPARAM>(impl));
            });
        }
        impl->controlId = control.id;
        impl->style = control.style;
        impl->Widget().setVisible((control.style & WS_VISIBLE) != 0);
        impl->Widget().setEnabled((control.style & WS_DISABLED) == 0);
        m_controls.push_back(impl);
    }
}

WindowImpl* DialogWindow::Control(int id) const {
    for (WindowImpl* control : m_controls) {
        if (control->controlId == id) {
            return control;
        }
    }
    return nullptr;
}

LRESULT DialogWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    Send(WM_CLOSE);
                    return 0;
                case SC_MINIMIZE:
                    if ((m_style & WS_MINIMIZEBOX) != 0) {
                        showMinimized();
                    }
                    return 0;
                case SC_MAXIMIZE:
                    if ((m_style & WS_MAXIMIZEBOX) != 0) {
                        showMaximized();
                    }
                    return 0;
                case SC_RESTORE:
                    showNormal();
                    return 0;
                case SC_MOVE:
                    if (windowHandle() != nullptr) {
                        windowHandle()->startSystemMove();
                    }
                    return 0;
                default:
                    return 0;
            }
        case WM_CLOSE:
            End(IDCANCEL);
            return 0;
        case WM_COMMAND: {
            const int id = static_cast<int>(wParam & 0xFFFF);
            if (id == IDOK || id == IDCANCEL) {
                End(id);
            }
            return 0;
        }
        case WM_SETICON: {
            const HICON previous = wParam == ICON_BIG ? m_bigIcon : m_smallIcon;
            (wParam == ICON_BIG ? m_bigIcon : m_smallIcon) = reinterpret_cast<HICON>(lParam);
            ApplyIcons();
            return reinterpret_cast<LRESULT>(previous);
        }
        default:
            return WindowImpl::DefaultProc(message, wParam, lParam);
    }
}

void DialogWindow::ApplyIcons() {
    // The toolkit keeps one icon of several sizes per window: the big icon's sizes,
    // with the small icon's images in front where both have one.
    QIcon icon;
    for (const HICON part : {m_smallIcon, m_bigIcon}) {
        if (part == nullptr) {
            continue;
        }
        for (const QSize& size : part->icon.availableSizes()) {
            icon.addPixmap(part->icon.pixmap(size, 1.0));
        }
    }
    setWindowIcon(icon);
}

HICON DialogWindow::SetIcon(HICON icon, bool bigIcon) {
    return reinterpret_cast<HICON>(
        Send(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

UINT_PTR DialogWindow::StartTimer(UINT_PTR id, UINT elapseMs) {
    StopTimer(id);
    const int toolkitId = startTimer(std::chrono::milliseconds(elapseMs), Qt::PreciseTimer);
    if (toolkitId == 0) {
        return 0;
    }
    m_timers[id] = toolkitId;
    return id;
}

bool DialogWindow::StopTimer(UINT_PTR id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return false;
    }
    killTimer(found->second);
    m_timers.erase(found);
    return true;
}

void DialogWindow::timerEvent(QTimerEvent* event) {
    for (const auto& [id, toolkitId] : m_timers) {
        if (toolkitId == event->timerId()) {
            Send(WM_TIMER, id);
            return;
        }
    }
    QDialog::timerEvent(event);
}

void DialogWindow::paintEvent(QPaintEvent* /*event*/) {
    Send(WM_PAINT);
    EndPaint();
}

void DialogWindow::End(int result) {
    m_ended = true;
    m_endResult = result;
    if (isVisible()) {
        QDialog::done(result);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    // The close button and the window manager's close: the close system command.
    event->ignore();
    Send(WM_SYSCOMMAND, SC_CLOSE);
}

int DialogWindow::EnterCommandId() const {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        if (WindowImpl* impl = WindowImplOf(focused)) {
            return impl->controlId;
        }
    }
    for (WindowImpl* control : m_controls) {
        if (auto* push = dynamic_cast<PushButton*>(control); push != nullptr && push->isDefault()) {
            return control->controlId;
        }
    }
    return IDOK;
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        Send(WM_COMMAND, CommandParameter(EnterCommandId(), BN_CLICKED));
    } else if (key == Qt::Key_Escape && plain) {
        Send(WM_COMMAND, CommandParameter(IDCANCEL, BN_CLICKED));
    } else if (key == Qt::Key_F1 && plain) {
        Send(WM_COMMAND, ID_HELP);
    } else if ((key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
               (key == Qt::Key_Menu && plain) ||
               (key == Qt::Key_Space && modifiers == Qt::AltModifier)) {
        OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
    } else if (key == Qt::Key_F4 && modifiers == Qt::AltModifier) {
        Send(WM_SYSCOMMAND, SC_CLOSE);
    } else if ((key == Qt::Key_Down || key == Qt::Key_Right) && plain) {
        MoveFocusInGroup(true);
    } else if ((key == Qt::Key_Up || key == Qt::Key_Left) && plain) {
        MoveFocusInGroup(false);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Arrow keys move the focus among the controls of the focused control's group: the
// run of controls from one with WS_GROUP up to the next one with WS_GROUP.
void DialogWindow::MoveFocusInGroup(bool forward) {
    const auto focused = std::find_if(m_controls.begin(), m_controls.end(), [this](WindowImpl* c) {
        return &c->Widget() == focusWidget();
    });
    if (focused == m_controls.end()) {
        return;
    }
    auto first = focused;
    while (first != m_controls.begin() && ((*first)->style & WS_GROUP) == 0) {
        --first;
    }
    auto last = focused + 1;
    while (last != m_controls.end() && ((*last)->style & WS_GROUP) == 0) {
        ++last;
    }
    const auto count = last - first;
    auto index = focused - first;
    for (auto step = 1; step < count; ++step) {
        index = (index + (forward ? 1 : count - 1)) % count;
        QWidget& candidate = first[index]->Widget();
        if (candidate.focusPolicy() != Qt::NoFocus && candidate.isEnabled() &&
            candidate.isVisible()) {
            candidate.setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    OpenSystemMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                               : mapToGlobal(QPoint(0, 0)));
}

void DialogWindow::ResetSystemMenu() {
    m_systemMenu = CMenu();
    if ((m_style & WS_SYSMENU) == 0) {
        return;
    }
    // A dialog with neither minimize nor maximize box has the short menu.
    if ((m_style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0) {
        m_systemMenu.AppendMenu(MF_STRING, SC_RESTORE, u"&Restore");
    }
    m_systemMenu.AppendMenu(MF_STRING, SC_MOVE, u"&Move");
    if ((m_style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0) {
        m_systemMenu.AppendMenu(MF_STRING, SC_SIZE, u"&Size");
        m_systemMenu.AppendMenu(MF_STRING, SC_MINIMIZE, u"Mi&nimize");
        m_systemMenu.AppendMenu(MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
        m_systemMenu.AppendMenu(MF_SEPARATOR);
    }
    m_systemMenu.AppendMenu(MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
}

CMenu* DialogWindow::SystemMenu(bool revert) {
    if ((m_style & WS_SYSMENU) == 0) {
        return nullptr;
    }
    if (revert) {
        ResetSystemMenu();
    }
    return &m_systemMenu;
}

void DialogWindow::UpdateSystemMenuState() {
    const bool minimized = isMinimized();
    const bool maximized = isMaximized();
    m_systemMenu.EnableMenuItem(SC_RESTORE, minimized || maximized);
    m_systemMenu.EnableMenuItem(SC_MOVE, !maximized);
    m_systemMenu.EnableMenuItem(SC_SIZE,
                                (m_style & WS_THICKFRAME) != 0 && !minimized && !maximized);
    m_systemMenu.EnableMenuItem(SC_MINIMIZE, (m_style & WS_MINIMIZEBOX) != 0 && !minimized);
    m_systemMenu.EnableMenuItem(SC_MAXIMIZE, (m_style & WS_MAXIMIZEBOX) != 0 && !maximized);
}

void DialogWindow::OpenSystemMenu(QPoint globalPosition) {
    if ((m_style & WS_SYSMENU) == 0 || m_openMenu != nullptr) {
        return;
    }
    UpdateSystemMenuState();
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("System"));
    for (const CMenu::Item& item : m_systemMenu.Items()) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(ToQString(item.text));
        action->setData(item.id);
        action->setEnabled((item.flags & MF_GRAYED) == 0);
    }
    m_openMenu = &menu;
    // While the menu's loop runs, the window hears that it is idle, as owners of
    // modal loops do.
    const auto idle = connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                                  Send(WM_ENTERIDLE, MSGF_MENU,
                                       reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
                              });
    QAction* chosen = menu.exec(globalPosition);
    disconnect(idle);
    m_openMenu = nullptr;
    if (chosen != nullptr) {
        Send(WM_SYSCOMMAND, chosen->data().toUInt());
    }
}

void DialogWindow::FocusFirstTabStop() {
    for (WindowImpl* control : m_controls) {
        if ((control->style & WS_TABSTOP) != 0 && control->Widget().isEnabled() &&
            !control->Widget().isHidden()) {
            control->Widget().setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::CentreOverOwnerOrScreen() {
    const QWidget* ownerWidget = parentWidget();
    QRect area;
    if (ownerWidget != nullptr) {
        area = ownerWidget->window()->geometry();
    } else if (const QScreen* shown = screen()) {
        area = shown->availableGeometry();
    } else {
        return;
    }
    // Places the client area; move() would place the frame, whose size the window
    // manager tells only once the window is shown.
    setGeometry(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2,
                width(), height());
}
