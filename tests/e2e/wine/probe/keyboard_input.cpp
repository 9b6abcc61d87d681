/*
 * Drives input as a user would: TypeKeys parses a plus-joined chord into virtual-key codes, brings
 * the window to the foreground, presses every key in order and releases them in reverse;
 * ClickControl puts the cursor on a control's middle and sends a left click.
 */
#include "tests/e2e/wine/probe/keyboard_input.h"

#include <vector>

#include "tests/e2e/wine/probe/polling.h"

namespace {

struct KeyName {
    const char* name;
    WORD key;
};

constexpr KeyName kKeys[] = {
    {"alt", VK_MENU},      {"shift", VK_SHIFT},   {"ctrl", VK_CONTROL}, {"space", VK_SPACE},
    {"escape", VK_ESCAPE}, {"return", VK_RETURN}, {"f10", VK_F10},      {"tab", VK_TAB},
    {"up", VK_UP},         {"down", VK_DOWN},
};

WORD KeyOf(const std::string& name) {
    // Letter virtual-key codes equal the uppercase ASCII letters, so "q" maps to 'Q'; 0 marks an
    // unknown name, including the empty one left by "alt+".
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return static_cast<WORD>('A' + (name[0] - 'a'));
    }
    for (const KeyName& key : kKeys) {
        if (name == key.name) {
            return key.key;
        }
    }
    return 0;
}

INPUT KeyEvent(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

bool TypeKeys(HWND window, const std::string& keys) {
    std::vector<WORD> chord;
    std::size_t start = 0;
    for (;;) {
        // For "alt+space" the segments are "alt" then "space", giving VK_MENU then VK_SPACE; on
        // the last segment plus is npos and substr takes the rest.
        const std::size_t plus = keys.find('+', start);
        const WORD key = KeyOf(keys.substr(start, plus - start));
        if (key == 0) {
            return false;
        }
        chord.push_back(key);
        if (plus == std::string::npos) {
            break;
        }
        start = plus + 1;
    }
    // Only when needed: taking the foreground ends a menu the window has open.
    if (GetForegroundWindow() != window) {
        SetForegroundWindow(window);
        PollUntil(1000, [&] { return GetForegroundWindow() == window; });
    }
    std::vector<INPUT> inputs;
    for (const WORD key : chord) {
        inputs.push_back(KeyEvent(key, false));
    }
    // Releasing in reverse keeps the modifiers down until the main key is up.
    for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
        inputs.push_back(KeyEvent(*key, true));
    }
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
           inputs.size();
}

bool ClickControl(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    RECT rect{};
    if (control == nullptr || !GetWindowRect(control, &rect)) {
        return false;
    }
    if (GetForegroundWindow() != dialog) {
        SetForegroundWindow(dialog);
    }
    // On the box's caption, clear of its edges.
    if (!SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)) {
        return false;
    }
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    // The mouse events carry no move flag, so the click lands where SetCursorPos put the cursor.
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}
