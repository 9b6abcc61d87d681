#pragma once

#include <vector>

#include "tests/e2e/wine/probe/json_line.h"
#include "tests/e2e/wine/probe/template_data.h"
#include "tests/e2e/wine/probe/windows_api.h"

// Each control of the running `dialog` beside its template rectangle mapped with
// the base units of the template's font (MapDialogRect on a dialog of that font),
// position and size each mapped as the dialog manager maps them; at `dpi`, or at
// the system's for 0.
JsonObject DialogGeometry(HWND dialog, const TemplateData& dialogTemplate, int dpi);

// What the dialog manager itself does with rectangles in dialog units ({x, y, width,
// height}), in a hidden dialog of the template's font at the system's DPI: where it
// creates a static item of each, and what MapDialogRect makes of each one's edges.
struct DialogManagerMapping {
    std::vector<int> baseUnits;             // MapDialogRect of 4 by 8 units
    std::vector<std::vector<int>> created;  // left, top, right, bottom
    std::vector<std::vector<int>> mapped;
};
DialogManagerMapping AskDialogManager(const TemplateData& dialogTemplate,
                                      const std::vector<RECT>& items);
