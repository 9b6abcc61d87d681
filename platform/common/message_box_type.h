#pragma once

#include "platform/types.h"

// The type a message box is shown with: a plain OK box gets the exclamation icon,
// as the framework's message boxes do; any other keeps its own.
constexpr UINT MessageBoxTypeShown(UINT type) {
    return (type & MB_ICONMASK) == 0 && (type & MB_TYPEMASK) == MB_OK ? type | MB_ICONEXCLAMATION
                                                                      : type;
}
