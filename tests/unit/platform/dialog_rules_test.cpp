// The dialog rules that need no window: what a key means to a dialog, where the
// arrow keys move the focus, and the window menu a layer draws itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/dialog_keys.h"
#include "platform/common/dialog_placement.h"
#include "platform/common/group_navigation.h"
#include "platform/common/message_box_type.h"
#include "platform/common/system_menu.h"
#include "platform/resource_table.h"
#include "resources/main_window_controls.h"
#include "resources/readout_text_font.h"
#include "resources/resource_ids.h"

namespace {

// One row of the key table: a key, the modifiers held with it, and the single action
// DialogKeyActionFor must give for that pair.
struct KeyCase {
    DialogKey key;
    KeyModifiers modifiers;
    DialogKeyAction expected;
};

// Designated initialisers leave every flag that is not named false; kAltShift is enough to turn
// Alt+Space from the system menu into no action.
constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kAltShift{.shift = true, .alt = true};

TEST(DialogKeys, EachKeyAndItsModifiersGiveOneAction) {
    using enum DialogKeyAction;
    // Many keys also appear with a modifier set that must give None, which ties an action to exact
    // modifiers: Shift+F10 opens the system menu but F10 alone does nothing, and Escape cancels
    // only without Shift.
    const KeyCase cases[] = {
        {DialogKey::Return, kPlain, DefaultCommand},
        {DialogKey::KeypadEnter, kPlain, DefaultCommand},
        {DialogKey::Return, kControl, None},
        {DialogKey::Return, kAlt, None},
        {DialogKey::Escape, kPlain, Cancel},
        {DialogKey::Escape, kShift, None},
        {DialogKey::F1, kPlain, Help},
        {DialogKey::F10, kShift, OpenSystemMenu},
        {DialogKey::F10, kPlain, None},
        {DialogKey::Menu, kPlain, OpenSystemMenu},
        {DialogKey::Space, kAlt, OpenSystemMenu},
        {DialogKey::Space, kPlain, None},  // the focused button's: a press
        {DialogKey::Space, kAltShift, None},
        {DialogKey::F4, kAlt, Close},
        {DialogKey::F4, kPlain, None},
        {DialogKey::Down, kPlain, FocusNextInGroup},
        {DialogKey::Right, kPlain, FocusNextInGroup},
        {DialogKey::Up, kPlain, FocusPreviousInGroup},
        {DialogKey::Left, kPlain, FocusPreviousInGroup},
        {DialogKey::Down, kShift, None},
        {DialogKey::Other, kPlain, None},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(DialogKeyActionFor(c.key, c.modifiers), c.expected)
            << "key " << static_cast<int>(c.key) << " shift " << c.modifiers.shift << " control "
            << c.modifiers.control << " alt " << c.modifiers.alt;
    }
}

// One arrow-key case: the focused index, the direction, the indices that refuse the focus, and the
// index expected to receive it, if any.
struct GroupCase {
    const char* name;
    std::size_t focused;
    bool forward;
    std::vector<std::size_t> unfocusable;
    std::optional<std::size_t> expected;
};

TEST(GroupNavigation, ArrowKeysCycleWithinTheFocusedControlsGroup) {
    // Two groups: 0..3 and 4..6.
    const std::array<DWORD, 7> styles = {WS_GROUP, 0, 0, 0, WS_GROUP | WS_TABSTOP, 0, 0};
    // Traced for the skipping case: going forward from 1, controls 2 and 3 refuse and 4 starts a
    // new group with WS_GROUP, so the search wraps to 0. From 4 with 5 and 6 refusing, nothing
    // else can take the focus, and the result is empty rather than 4 itself. Index 7 lies past the
    // seven styles.
    const GroupCase cases[] = {
        {"next", 1, true, {}, 2},
        {"wraps forward to the group's first", 3, true, {}, 0},
        {"wraps backward to the group's last", 0, false, {}, 3},
        {"previous", 5, false, {}, 4},
        {"second group wraps", 6, true, {}, 4},
        {"skips what cannot take the focus", 1, true, {2, 3}, 0},
        {"alone in its group", 4, true, {5, 6}, std::nullopt},
        {"outside the controls", 7, true, {}, std::nullopt},
    };
    for (const GroupCase& c : cases) {
        // The case's list alone decides which controls refuse the focus, and the styles alone
        // decide where the groups lie.
        const auto canTakeFocus = [&](std::size_t index) {
            return std::find(c.unfocusable.begin(), c.unfocusable.end(), index) ==
                   c.unfocusable.end();
        };
        EXPECT_EQ(NextInGroup(styles, c.focused, c.forward, canTakeFocus), c.expected) << c.name;
    }
}

struct MenuRow {
    UINT id;
    bool separator;
    bool enabled;
};

std::vector<MenuRow> RowsOf(const CMenu& menu) {
    std::vector<MenuRow> rows;
    for (const CMenu::Item& item : menu.Items()) {
        // A row counts as enabled when MF_GRAYED is clear, so the separator rows, which are not
        // grayed, are expected as enabled.
        rows.push_back({item.id, (item.flags & MF_SEPARATOR) != 0, (item.flags & MF_GRAYED) == 0});
    }
    return rows;
}

bool operator==(const MenuRow& a, const MenuRow& b) {
    return a.id == b.id && a.separator == b.separator && a.enabled == b.enabled;
}

struct MenuCase {
    const char* name;
    DWORD style;
    bool minimized;
    bool maximized;
    std::vector<MenuRow> expected;
};

TEST(SystemMenu, ItemsAndStatesFollowTheStyleAndTheWindowsState) {
    // A caption, a system menu and a minimize box, with no maximize box and no sizing frame.
    const DWORD mainWindow = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Without WS_SYSMENU there is no menu. With it but with neither box, only Move and Close
    // appear. With a box all seven rows appear, and the state picks what is grayed: Restore is
    // enabled only when minimized or maximized, Size and Maximize stay grayed in every case shown,
    // Minimize is grayed once minimized, and Move once maximized.
    const MenuCase cases[] = {
        {"no system menu", WS_CAPTION, false, false, {}},
        {"neither box: the short menu",
         WS_CAPTION | WS_SYSMENU,
         false,
         false,
         {{SC_MOVE, false, true}, {SC_CLOSE, false, true}}},
        {"minimize box, shown normally",
         mainWindow,
         false,
         false,
         {{SC_RESTORE, false, false},
          {SC_MOVE, false, true},
          {SC_SIZE, false, false},
          {SC_MINIMIZE, false, true},
          {SC_MAXIMIZE, false, false},
          {0, true, true},
          {SC_CLOSE, false, true}}},
        {"minimize box, minimized",
         mainWindow,
         true,
         false,
         {{SC_RESTORE, false, true},
          {SC_MOVE, false, true},
          {SC_SIZE, false, false},
          {SC_MINIMIZE, false, false},
          {SC_MAXIMIZE, false, false},
          {0, true, true},
          {SC_CLOSE, false, true}}},
        {"sizable with both boxes, maximized",
         mainWindow | WS_MAXIMIZEBOX | WS_THICKFRAME,
         false,
         true,
         {{SC_RESTORE, false, true},
          {SC_MOVE, false, false},
          {SC_SIZE, false, false},
          {SC_MINIMIZE, false, true},
          {SC_MAXIMIZE, false, false},
          {0, true, true},
          {SC_CLOSE, false, true}}},
    };
    for (const MenuCase& c : cases) {
        // The menu is built from the style and then updated from the state, so each case checks
        // both the item list and the graying.
        CMenu menu = DefaultSystemMenu(c.style);
        UpdateSystemMenuStates(menu, c.style, c.minimized, c.maximized);
        EXPECT_EQ(RowsOf(menu), c.expected) << c.name;
    }
}

TEST(DialogPlacement, OnlyATemplateAtTheOriginWithoutCentringStyleIsCentredUnlessMoved) {
    struct Case {
        const char* name;
        RECT bounds;
        DWORD style;
        bool movedByInit;
        bool centred;
    };
    // Each case changes one thing from the first. A template at (0, 0) without DS_CENTER that
    // initialisation did not move is centred; a move, a left or top edge off zero, or DS_CENTER
    // each prevents it.
    const Case cases[] = {
        {"at the origin", {0, 0, 325, 97}, WS_POPUP, false, true},
        {"moved by its initialisation", {0, 0, 325, 97}, WS_POPUP, true, false},
        {"placed elsewhere", {10, 0, 335, 97}, WS_POPUP, false, false},
        {"placed lower", {0, 5, 325, 102}, WS_POPUP, false, false},
        {"centred by its own style", {0, 0, 325, 97}, WS_POPUP | DS_CENTER, false, false},
    };
    for (const Case& c : cases) {
        DialogTemplate dialogTemplate{};
        dialogTemplate.bounds = c.bounds;
        dialogTemplate.style = c.style;
        EXPECT_EQ(CentresAfterInit(dialogTemplate, c.movedByInit), c.centred) << c.name;
    }
}

TEST(MessageBoxType, OnlyAPlainOkBoxGetsTheExclamationIcon) {
    constexpr UINT kIconInformation = 0x0040;
    constexpr UINT kOkCancel = 0x0001;
    // MB_OK is zero, so this call passes no bits and is the only one given the exclamation icon;
    // its own icon, another button set, or the exclamation already present come back unchanged.
    EXPECT_EQ(MessageBoxTypeShown(MB_OK), MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(MessageBoxTypeShown(MB_OK | kIconInformation), MB_OK | kIconInformation);
    EXPECT_EQ(MessageBoxTypeShown(kOkCancel), kOkCancel);
    EXPECT_EQ(MessageBoxTypeShown(MB_OK | MB_ICONEXCLAMATION), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

namespace {

// The width in dialog units of the control `id` in the main window's template.
int ControlWidth(int id) {
    // A missing template leaves the loop an empty span, so the failure below is reported instead
    // of dereferencing null.
    const DialogTemplate* mainTemplate = FindDialogTemplate(IDD_DASHMERE_DIALOG);
    for (const DialogControl& control :
         mainTemplate != nullptr ? mainTemplate->controls : std::span<const DialogControl>{}) {
        if (control.id == id) {
            return control.bounds.Width();
        }
    }
    // The failure is recorded without ending the test, and -1 is returned in place of a width.
    ADD_FAILURE() << "no control " << id << " in the main window's template";
    return -1;
}

TEST(ReadoutTextFont, TheLargestHalfPointStepAtWhichEveryLineFitsWithinItsBound) {
    // The speed's line with 8 in every place, or the time's with 4: the rule must ask
    // about each line, with each digit, at its own control's width.
    const std::u16string speed = u"Speed: 888.888888 kmh";
    const std::u16string time = u"Time: -4444444444 ms";
    struct Case {
        const char* name;
        std::u16string_view limited;  // the only line that does not fit at every size
        double fitsUpTo;              // it fits at this size and below
        double expected;
    };
    // Traced: the speed's line fails at 8.0 and fits at 7.5, the first half-point step at or below
    // 7.6. The time's line fails from 8.0 down to 6.5 and fits at 6.0. An empty limited line
    // matches no line, so every line fits at 8.
    const Case cases[] = {
        {"fits at the template's size", u"", 0.0, 8.0},
        {"the speed's widest digits, half a point down", speed, 7.6, 7.5},
        {"the time's, two points down", time, 6.2, 6.0},
        {"never fits: the smallest allowed", speed, 0.0, 8.0 - kReadoutTextMostPointsSmaller},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> asked;
        std::vector<std::pair<std::u16string, int>> askedAtTheResult;
        // Records every size asked about and, only at the expected result, each line and width
        // asked about, then answers whether that line fits.
        const double points =
            ReadoutTextPointSize(8, [&](std::u16string_view line, int width, double candidate) {
                asked.push_back(candidate);
                if (candidate == c.expected) {
                    askedAtTheResult.emplace_back(line, width);
                }
                // Every line except the limited one fits at any size, so the limited line alone
                // sets the result.
                return line != c.limited || candidate <= c.fitsUpTo;
            });
        EXPECT_EQ(points, c.expected);
        // The first size asked about is the template's 8 points, and the smallest allowed size is
        // never asked about, which the never-fitting case relies on.
        EXPECT_EQ(asked.front(), 8.0);
        EXPECT_GT(asked.back(), 8.0 - kReadoutTextMostPointsSmaller);
        // When nothing fits, the result is the smallest size, which was never asked about, so
        // nothing is recorded to check.
        if (c.fitsUpTo == 0.0 && !c.limited.empty()) {
            continue;  // the smallest size is taken without asking
        }
        // Every line, with every digit, each at its own control's width.
        for (const auto& [line, id] : std::initializer_list<std::pair<std::u16string, int>>{
                 {u"Time: -0000000000 ms", 1002},
                 {u"Car: WWWW", 1003},
                 {u"Gear: 999", 1004},
                 {speed, 1005},
                 {u"RPM: 77777.777777", 1006},
                 {u"Turbo: -1.111111 BAR", 1007},
                 {u"Fuel: 555.555555 %", 1008},
                 {u"Engine: 333.333333 C", 1009},
                 {u"Oil: 22.222222 BAR", 1010},
                 {u"Throttle: 666.666666 %", 1011},
                 {u"Brake: 999.999999 %", 1012},
                 {u"Clutch: 000.000000 %", 1013},
             }) {
            // Each listed line must have been asked about at the result size, paired with its own
            // control's width from the main window's template; the same text asked at another
            // control's width does not match.
            EXPECT_NE(std::find(askedAtTheResult.begin(), askedAtTheResult.end(),
                                std::pair(line, ControlWidth(id))),
                      askedAtTheResult.end())
                << "not asked about line " << id << " at " << ControlWidth(id)
                << " dialog units, with every digit";
        }
    }
}

}  // namespace
