#pragma once

// What the shared part of the layer asks of each implementation, and what it offers
// them; not for program code.

#include <string_view>

#include "platform/types.h"

class CDialog;
class CWnd;

// Starts the system's sockets layer for the rest of the process.
bool StartSocketLayer();

// Shows a modal message box over `owner` (or none) with one of the layer's own
// message box types, and returns the button chosen.
int ShowLayerMessageBox(const CWnd* owner, std::u16string_view text, std::u16string_view caption,
                        UINT type);

// The owner of a dialog: the parent it was given, else the application's main
// window (unless that is the dialog itself).
CWnd* DialogOwner(CDialog& dialog, CWnd* parent);
