#pragma once

#include <QString>
#include <functional>

#include "platform/dialog.h"

class DialogWindow;
class QWidget;

// What RunModal returns when the steps did not end the dialog themselves.
inline constexpr INT_PTR kLeftOpenByTest = -100;

// Runs `dialog` modally. `steps` runs inside its modal loop once its window is
// shown; whatever the steps leave open is ended afterwards, and a watchdog ends a
// run that hangs, so a failing test never blocks the suite.
INT_PTR RunModal(CDialog& dialog, const std::function<void(DialogWindow&)>& steps);

// Processes events until `condition` holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

// The visible dialog window whose caption is `caption`, if there is one.
DialogWindow* FindDialogWindow(const QString& caption);
