#pragma once

// What a key means to a dialog as such, before any control sees it: the standard
// dialog keys, whatever the window system calls them.

enum class DialogKey {
    Return,
    KeypadEnter,
    Escape,
    F1,
    F4,
    F10,
    Menu,
    Space,
    Up,
    Down,
    Left,
    Right,
    Other
};

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

enum class DialogKeyAction {
    None,              // the focused control's own key
    DefaultCommand,    // the focused push button's command, else the default button's, else OK
    Cancel,            // the Cancel command
    Help,              // the Help command
    OpenSystemMenu,    // the window's menu, at the window
    Close,             // the close system command
    FocusNextInGroup,  // arrow keys: among the controls of the focused one's group
    FocusPreviousInGroup,
};

DialogKeyAction DialogKeyActionFor(DialogKey key, KeyModifiers modifiers);
