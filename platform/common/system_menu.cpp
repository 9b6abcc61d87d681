/*
 * UpdateSystemMenuStates looks items up by system command ID, so items missing from a smaller
 * menu, such as Size on a window without boxes, are simply not found.
 */
#include "platform/common/system_menu.h"

CMenu DefaultSystemMenu(DWORD style) {
    CMenu menu;
    if ((style & WS_SYSMENU) == 0) {
        return menu;
    }
    const bool hasBoxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
    if (hasBoxes) {
        menu.AppendMenu(MF_STRING, SC_RESTORE, u"&Restore");
    }
    menu.AppendMenu(MF_STRING, SC_MOVE, u"&Move");
    if (hasBoxes) {
        menu.AppendMenu(MF_STRING, SC_SIZE, u"&Size");
        menu.AppendMenu(MF_STRING, SC_MINIMIZE, u"Mi&nimize");
        menu.AppendMenu(MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
        menu.AppendMenu(MF_SEPARATOR);
    }
    menu.AppendMenu(MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
    return menu;
}

void UpdateSystemMenuStates(CMenu& menu, DWORD style, bool minimized, bool maximized) {
    menu.EnableMenuItem(SC_RESTORE, minimized || maximized);
    // Move is greyed only while the window is maximized. Size also needs a sizing frame, so a
    // minimized sizable window gets Size greyed and Restore enabled.
    menu.EnableMenuItem(SC_MOVE, !maximized);
    menu.EnableMenuItem(SC_SIZE, (style & WS_THICKFRAME) != 0 && !minimized && !maximized);
    menu.EnableMenuItem(SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0 && !minimized);
    menu.EnableMenuItem(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) != 0 && !maximized);
}
