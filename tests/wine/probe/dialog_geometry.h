#pragma once

#include "tests/wine/probe/json_line.h"
#include "tests/wine/probe/template_data.h"
#include "tests/wine/probe/windows_api.h"

// Each control of the running `dialog` beside its template rectangle mapped with
// the base units of the template's font (MapDialogRect on a dialog of that font),
// position and size each mapped as the dialog manager maps them; at `dpi`, or at
// the system's for 0.
JsonObject DialogGeometry(HWND dialog, const TemplateData& dialogTemplate, int dpi);
