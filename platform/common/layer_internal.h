#pragma once

// What the shared part of the layer asks of each implementation, and what it offers
// them; not for program code.

class CDialog;
class CWnd;

// Starts the system's sockets layer for the rest of the process.
bool StartSocketLayer();

// The owner of a dialog: the parent it was given, else the application's main
// window (unless that is the dialog itself).
CWnd* DialogOwner(CDialog& dialog, CWnd* parent);
