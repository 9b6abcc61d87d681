/*
 * Maps a key and its modifiers to a standard dialog action. Each key acts only with its exact
 * modifier set, and any other combination leaves the key to the focused control.
 */
#include "platform/common/dialog_keys.h"

DialogKeyAction DialogKeyActionFor(DialogKey key, KeyModifiers modifiers) {
    const bool plain = !modifiers.shift && !modifiers.control && !modifiers.alt;
    const bool altOnly = modifiers.alt && !modifiers.shift && !modifiers.control;
    switch (key) {
        case DialogKey::Return:
        case DialogKey::KeypadEnter:
            return plain ? DialogKeyAction::DefaultCommand : DialogKeyAction::None;
        case DialogKey::Escape:
            return plain ? DialogKeyAction::Cancel : DialogKeyAction::None;
        case DialogKey::F1:
            return plain ? DialogKeyAction::Help : DialogKeyAction::None;
        // Shift+F10 alone opens the window menu, as the Menu key does when pressed with no
        // modifier.
        case DialogKey::F10:
            return modifiers.shift && !modifiers.control && !modifiers.alt
                       ? DialogKeyAction::OpenSystemMenu
                       : DialogKeyAction::None;
        case DialogKey::Menu:
            return plain ? DialogKeyAction::OpenSystemMenu : DialogKeyAction::None;
        // Alt+Space and Alt+F4 need Alt with neither Shift nor Control, so Alt+Shift+F4 yields
        // None.
        case DialogKey::Space:
            return altOnly ? DialogKeyAction::OpenSystemMenu : DialogKeyAction::None;
        case DialogKey::F4:
            return altOnly ? DialogKeyAction::Close : DialogKeyAction::None;
        // Down and Right move forward and Up and Left move backward, only with no modifier held.
        case DialogKey::Down:
        case DialogKey::Right:
            return plain ? DialogKeyAction::FocusNextInGroup : DialogKeyAction::None;
        case DialogKey::Up:
        case DialogKey::Left:
            return plain ? DialogKeyAction::FocusPreviousInGroup : DialogKeyAction::None;
        case DialogKey::Other:
            break;
    }
    return DialogKeyAction::None;
}
