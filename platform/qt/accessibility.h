#pragma once

class CheckBox;

// Makes the layer's own widgets readable by screen readers: static texts as
// labels named by their text, static icons as graphics.
void InstallAccessibilityFactory();

// Gives `box` the accessible interface of its kind: a check box whose toggle
// action is offered only where a click toggles the mark.
void RegisterAccessible(CheckBox& box);
