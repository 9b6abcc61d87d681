#pragma once

#include <cstdint>

#include <unistd.h>

#include "companions/common/owned_handle.h"

// A POSIX file descriptor with one owner at a time, closed when the owner goes.
inline void CloseDescriptor(std::intptr_t descriptor) {
    close(static_cast<int>(descriptor));
}
using OwnedDescriptor = OwnedHandle<&CloseDescriptor>;
