#pragma once

// The system headers, as every native source of the helper includes them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
