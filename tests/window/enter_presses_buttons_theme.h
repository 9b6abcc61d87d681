#pragma once

// Several desktops' themes (those of GTK-based desktops, for one) make a focused
// button take Return and Enter as a press; the offscreen platform's theme does not.
// Installed, this theme does so on top of the current one, so that the window
// tests meet those keys as users of such desktops press them.
void InstallEnterPressesButtonsTheme();
void UninstallEnterPressesButtonsTheme();
