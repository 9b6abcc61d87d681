/*
 * Creates the widgets for a template's controls and gives the buttons and check boxes a common
 * caption font. BuildControls turns each template rectangle from dialog units into pixels, picks a
 * widget class from the control class and style, sets visibility, enablement and focus policy from
 * the style, and wires clicks to WM_COMMAND. The controls are kept in m_controls in template
 * order, which Control, focus handling and FitCaptions all walk.
 */
#include "platform/qt/accessibility.h"
#include "platform/qt/caption_font.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_text.h"

namespace {

// The notification code goes in the high word and the ID in the low 16 bits; for example, ID 1
// with notification 0 gives 1, and ID 0x12345 is cut to 0x2345.
WPARAM CommandParameter(int id, UINT notification) {
    return (static_cast<WPARAM>(notification) << 16) | (static_cast<WPARAM>(id) & 0xFFFF);
}

}  // namespace

void DialogWindow::BuildControls(const DialogTemplate& dialogTemplate) {
    for (const DialogControl& control : dialogTemplate.controls) {
        const RECT pixels = TemplateItemRect(control.bounds, m_fonts.units);
        const QString text = ToQString(control.text);
        const ControlIdentity identity{control.id, control.style};
        WindowImpl* impl = nullptr;
        if (control.controlClass == ControlClass::Static) {
            // An icon static is sized to the system icon size, whatever size its template
            // rectangle gives.
            if ((control.style & SS_TYPEMASK) == SS_ICON) {
                auto* icon = new StaticIcon(this, identity, LoadIconResource(control.iconId));
                const int size = GetSystemMetrics(SM_CXICON);
                icon->setGeometry(pixels.left, pixels.top, size, size);
                impl = icon;
            } else {
                auto* label = new StaticText(this, identity, m_fonts.staticText, text);
                label->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
                impl = label;
            }
        } else {
            // Any button kind other than the two check-box kinds becomes a push button.
            const DWORD kind = control.style & BS_TYPEMASK;
            QAbstractButton* button = nullptr;
            if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
                auto* box = new CheckBox(this, identity, text);
                RegisterAccessible(*box);
                button = box;
                impl = box;
            } else {
                auto* push = new PushButton(this, identity, text);
                button = push;
                impl = push;
            }
            button->setGeometry(pixels.left, pixels.top, pixels.Width(), pixels.Height());
            // Controls without WS_TABSTOP can still take the focus by a click, but Tab skips them.
            button->setFocusPolicy((control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                     : Qt::ClickFocus);
            const int id = control.id;
            // Each click becomes WM_COMMAND carrying BN_CLICKED and the control's ID, with the
            // control itself as the lParam.
            connect(button, &QAbstractButton::clicked, this, [this, id, impl] {
                Send(WM_COMMAND, CommandParameter(id, BN_CLICKED), reinterpret_cast<LPARAM>(impl));
            });
        }
        impl->Widget().setVisible((control.style & WS_VISIBLE) != 0);
        impl->Widget().setEnabled((control.style & WS_DISABLED) == 0);
        m_controls.push_back(impl);
    }
    // Run only after every control exists, because one caption font is chosen to fit all captions
    // together.
    FitCaptions();
}

// Gathers each button's and check box's caption with the width its style gives the caption;
// statics are skipped. With no buttons at all, the caption font stays as the dialog font it was
// resolved to.
void DialogWindow::FitCaptions() {
    std::vector<CaptionRoom> captions;
    std::vector<QAbstractButton*> buttons;
    for (WindowImpl* control : m_controls) {
        QRect area;
        if (auto* box = dynamic_cast<CheckBox*>(&control->Widget())) {
            area = box->CaptionArea();
        } else if (auto* push = dynamic_cast<PushButton*>(&control->Widget())) {
            area = push->CaptionArea();
        } else {
            continue;
        }
        auto& button = static_cast<QAbstractButton&>(control->Widget());
        captions.push_back({button.text(), area.width()});
        buttons.push_back(&button);
    }
    if (buttons.empty()) {
        return;
    }
    // A single font is fitted to every caption, so all buttons and check boxes end up with the
    // same font.
    m_fonts.caption = FitCaptionFont(m_fonts.dialog, captions, *this);
    for (QAbstractButton* button : buttons) {
        button->setFont(m_fonts.caption);
    }
}

// Linear search in template order: with duplicate IDs the first control wins, and an unknown ID
// gives nullptr.
WindowImpl* DialogWindow::Control(int id) const {
    for (WindowImpl* control : m_controls) {
        if (control->ControlId() == id) {
            return control;
        }
    }
    return nullptr;
}
