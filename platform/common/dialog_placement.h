#pragma once

#include "platform/dialog_template.h"

// Whether the layer centres a dialog once its initialisation is done: only one whose
// template places it at (0, 0) without the centring style, and only if that
// initialisation did not move it.
bool CentresAfterInit(const DialogTemplate& dialogTemplate, bool movedByInit);
