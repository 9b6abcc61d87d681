#pragma once

#include "tests/e2e/wine/probe/json_line.h"
#include "tests/e2e/wine/probe/template_data.h"
#include "tests/e2e/wine/probe/windows_api.h"

// For each static text of the running `dialog`: its text and style, the text's
// extent in the static texts' font against the control's client area, and whether
// the screen shows exactly that text drawn on one line, ended by an ellipsis when
// it does not fit. At `dpi`, or at the system's for 0.
JsonObject StaticTextFit(HWND dialog, const TemplateData& dialogTemplate, int dpi);
