/*
 * Implements the dialog window itself: it is fixed in size, takes its window flags from the
 * template style and turns toolkit events into messages for the bound dialog. Painting, timers,
 * closing, icons and system commands all go through Send, so the dialog sees each message before
 * DefaultProc does the standard handling. End records the result and stops exec if it is running;
 * RunModal checks the same state to skip the loop when the dialog ended during init. Program timer
 * IDs map onto toolkit timer IDs in m_timers.
 */
#include "platform/qt/dialog_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QWindow>

#include "platform/qt/accessibility.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_text.h"
#include "platform/resource_table.h"

namespace {

Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle) {
    // A window with its own task-bar entry is a normal top-level window to the
    // window manager; other dialogs are transient dialogs of their owner.
    Qt::WindowFlags flags = (exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    // CustomizeWindowHint turns off Qt's default decorations, so only the hints added below
    // appear.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION is two style bits, and both must be set for a title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // The minimise and maximise buttons are offered only together with the system menu.
        if ((style & WS_MINIMIZEBOX) != 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((style & WS_MAXIMIZEBOX) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    return flags;
}

}  // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, QWidget* ownerWidget)
    : QDialog(ownerWidget, FlagsFor(dialogTemplate.style, dialogTemplate.exStyle)),
      m_style(dialogTemplate.style),
      m_fonts(ResolveDialogFonts(dialogTemplate.fontName, dialogTemplate.fontPointSize,
                                 ApplicationResources().staticTextPointSize)) {
    // The accessibility factory is installed before any control is built.
    InstallAccessibilityFactory();
    setWindowTitle(ToQString(dialogTemplate.caption));
    setFont(m_fonts.dialog);
    // The client size comes from the template's rectangle in dialog base units, so the fonts must
    // be resolved first; m_fonts is declared before m_controls and is therefore set up by the time
    // BuildControls runs.
    const RECT client = TemplateItemRect(dialogTemplate.bounds, m_fonts.units);
    setFixedSize(client.Width(), client.Height());
    setSizeGripEnabled(false);
    BuildControls(dialogTemplate);
    // The system menu is built from the template style once the controls exist.
    ResetSystemMenu();
}

DialogWindow::~DialogWindow() {
    // Timers the program never stopped are killed with the window.
    for (const auto& [id, toolkitId] : m_timers) {
        killTimer(toolkitId);
    }
}

LRESULT DialogWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before matching.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Close becomes WM_CLOSE rather than ending at once, so the dialog can
                    // intercept it at either message; left unhandled, WM_CLOSE ends the dialog
                    // with IDCANCEL.
                    Send(WM_CLOSE);
                    return 0;
                case SC_MINIMIZE:
                    // Minimise and maximise are ignored when the style does not offer them.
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
                    // Other system commands are consumed and do nothing.
                    return 0;
            }
        case WM_CLOSE:
            End(IDCANCEL);
            return 0;
        case WM_COMMAND: {
            const int id = static_cast<int>(wParam & 0xFFFF);
            // Only IDOK and IDCANCEL end the dialog by default; every other command is ignored
            // here.
            if (id == IDOK || id == IDCANCEL) {
                End(id);
            }
            return 0;
        }
        case WM_SETICON: {
            // The previous icon of the chosen size is returned, as SetIcon reports it.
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
            // The images are taken at device pixel ratio 1, so each of them keeps its own pixel
            // size.
            icon.addPixmap(part->icon.pixmap(size, 1.0));
        }
    }
    setWindowIcon(icon);
}

HICON DialogWindow::SetIcon(HICON icon, bool bigIcon) {
    // Going through Send lets the bound dialog see WM_SETICON before the default handling stores
    // the icon.
    return reinterpret_cast<HICON>(
        Send(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

UINT_PTR DialogWindow::StartTimer(UINT_PTR id, UINT elapseMs) {
    // Starting an ID that already runs replaces it: StartTimer(7, 100) called twice leaves one
    // toolkit timer for ID 7.
    StopTimer(id);
    const int toolkitId = startTimer(std::chrono::milliseconds(elapseMs), Qt::PreciseTimer);
    // When the toolkit cannot start a timer, 0 is returned and no mapping is kept.
    if (toolkitId == 0) {
        return 0;
    }
    m_timers[id] = toolkitId;
    return id;
}

bool DialogWindow::StopTimer(UINT_PTR id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        // An unknown ID reports false and changes nothing.
        return false;
    }
    killTimer(found->second);
    m_timers.erase(found);
    return true;
}

void DialogWindow::timerEvent(QTimerEvent* event) {
    // The toolkit ID is mapped back to the program's ID by a linear search; timers the dialog did
    // not start go to QDialog.
    for (const auto& [id, toolkitId] : m_timers) {
        if (toolkitId == event->timerId()) {
            Send(WM_TIMER, id);
            return;
        }
    }
    QDialog::timerEvent(event);
}

void DialogWindow::paintEvent(QPaintEvent* /*event*/) {
    // Each repaint of the window becomes WM_PAINT for the dialog, followed by EndPaint.
    Send(WM_PAINT);
    EndPaint();
}

void DialogWindow::End(int result) {
    m_ended = true;
    m_endResult = result;
    // Before the window is shown, only the flag and result are kept; RunModal checks them after
    // init and skips exec.
    if (isVisible()) {
        QDialog::done(result);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // Once End has run, closing goes through, so done() can close the window.
    if (m_ended) {
        event->accept();
        return;
    }
    // The close button and the window manager's close: the close system command.
    event->ignore();
    // Any other close is refused and sent as SC_CLOSE, which follows the same path as the system
    // menu's Close.
    Send(WM_SYSCOMMAND, SC_CLOSE);
}

void DialogWindow::FocusFirstTabStop() {
    // The first control in template order with WS_TABSTOP that is enabled and not hidden takes the
    // focus; with none, the focus stays where it was.
    for (WindowImpl* control : m_controls) {
        if ((control->Style() & WS_TABSTOP) != 0 && control->Widget().isEnabled() &&
            !control->Widget().isHidden()) {
            control->Widget().setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::CentreOverOwnerOrScreen() {
    const QWidget* ownerWidget = parentWidget();
    QRect area;
    // Centres over the owner's top-level window, else over its screen's available area; with
    // neither, the window is left where it is.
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
