#pragma once

#include "tests/e2e/wine/probe/json_line.h"
#include "tests/e2e/wine/probe/template_data.h"

// The window layers' two dialog-unit rules beside what the dialog manager does, for
// rectangles at odd coordinates in a dialog of the template's font: where it creates
// a template's item, and what MapDialogRect makes of a rectangle's edges.
JsonObject DialogUnitRules(const TemplateData& dialogTemplate);
