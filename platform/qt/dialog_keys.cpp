/*
 * Handles the dialog's keyboard: keys are translated into the shared DialogKey and modifier types,
 * the shared table DialogKeyActionFor picks an action, and the dialog carries it out as a command,
 * the system menu, a close, or a move of the focus inside a group. Unmapped keys fall through to
 * Qt. Arrow-key movement uses the shared group rule over the controls' styles in template order.
 */
#include <QKeyEvent>
#include <QPushButton>
#include <vector>

#include "platform/common/dialog_keys.h"
#include "platform/common/group_navigation.h"
#include "platform/qt/dialog_window.h"

namespace {

DialogKey DialogKeyOf(const QKeyEvent& event) {
    switch (event.key()) {
        // Return and the keypad Enter stay distinct, so the shared table can treat them
        // differently.
        case Qt::Key_Return:
            return DialogKey::Return;
        case Qt::Key_Enter:
            return DialogKey::KeypadEnter;
        case Qt::Key_Escape:
            return DialogKey::Escape;
        case Qt::Key_F1:
            return DialogKey::F1;
        case Qt::Key_F4:
            return DialogKey::F4;
        case Qt::Key_F10:
            return DialogKey::F10;
        case Qt::Key_Menu:
            return DialogKey::Menu;
        case Qt::Key_Space:
            return DialogKey::Space;
        case Qt::Key_Up:
            return DialogKey::Up;
        case Qt::Key_Down:
            return DialogKey::Down;
        case Qt::Key_Left:
            return DialogKey::Left;
        case Qt::Key_Right:
            return DialogKey::Right;
        // Every key not listed, letters included, becomes Other.
        default:
            return DialogKey::Other;
    }
}

KeyModifiers ModifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    // The order is Shift, Control, Alt, matching KeyModifiers' fields.
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
            held.testFlag(Qt::AltModifier)};
}

// Packs BN_CLICKED into the high word and the ID into the low 16 bits, as a button click would.
WPARAM ClickedBy(int id) {
    return (static_cast<WPARAM>(BN_CLICKED) << 16) | (static_cast<WPARAM>(id) & 0xFFFF);
}

}  // namespace

int DialogWindow::EnterCommandId() const {
    // A focused push button takes Enter for its own command; a focused check box does not and
    // falls through to the default button.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        if (WindowImpl* impl = WindowImplOf(focused)) {
            return impl->ControlId();
        }
    }
    // The first default button in template order wins; with none, Enter sends IDOK.
    for (WindowImpl* control : m_controls) {
        if (control->IsDefaultButton()) {
            return control->ControlId();
        }
    }
    return IDOK;
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    switch (DialogKeyActionFor(DialogKeyOf(*event), ModifiersOf(*event))) {
        case DialogKeyAction::None:
            // Keys with no dialog action go to Qt's own handling, and are not accepted here.
            QWidget::keyPressEvent(event);
            return;
        case DialogKeyAction::DefaultCommand:
            Send(WM_COMMAND, ClickedBy(EnterCommandId()));
            break;
        case DialogKeyAction::Cancel:
            Send(WM_COMMAND, ClickedBy(IDCANCEL));
            break;
        case DialogKeyAction::Help:
            // Help carries ID_HELP alone in the WPARAM, with no notification in the high word.
            Send(WM_COMMAND, ID_HELP);
            break;
        case DialogKeyAction::OpenSystemMenu:
            // Opened from the keyboard, the menu appears at the window's top-left corner.
            OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
            break;
        case DialogKeyAction::Close:
            Send(WM_SYSCOMMAND, SC_CLOSE);
            break;
        case DialogKeyAction::FocusNextInGroup:
            MoveFocusInGroup(true);
            break;
        case DialogKeyAction::FocusPreviousInGroup:
            MoveFocusInGroup(false);
            break;
    }
    // Every handled action accepts the key, so it goes no further up the widget chain.
    event->accept();
}

void DialogWindow::MoveFocusInGroup(bool forward) {
    const auto focused = std::find_if(m_controls.begin(), m_controls.end(), [this](WindowImpl* c) {
        return &c->Widget() == focusWidget();
    });
    // With the focus on no template control, such as on the dialog itself, the arrows do nothing.
    if (focused == m_controls.end()) {
        return;
    }
    // The styles are listed in the same order as m_controls, so the index NextInGroup returns
    // indexes the controls directly.
    std::vector<DWORD> styles;
    styles.reserve(m_controls.size());
    for (const WindowImpl* control : m_controls) {
        styles.push_back(control->Style());
    }
    const auto next = NextInGroup(styles, static_cast<std::size_t>(focused - m_controls.begin()),
                                  forward, [this](std::size_t index) {
                                      const QWidget& candidate = m_controls[index]->Widget();
                                      // A control can take the focus only if it allows focus at
                                      // all, is enabled and is visible.
                                      return candidate.focusPolicy() != Qt::NoFocus &&
                                             candidate.isEnabled() && candidate.isVisible();
                                  });
    if (next.has_value()) {
        // The focus reason follows the direction, as Tab and Shift+Tab would give it.
        m_controls[*next]->Widget().setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
}
