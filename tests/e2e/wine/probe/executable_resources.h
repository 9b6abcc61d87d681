#pragma once

#include "tests/e2e/wine/probe/json_line.h"
#include "tests/e2e/wine/probe/windows_api.h"

// The resources of the executable that runs `window`, beside the program's resource
// table: every string of the table as the executable's string table has it, whether
// its icon 128 holds the images of the table's .ico file, and both version records.
JsonObject ExecutableResources(HWND window);
