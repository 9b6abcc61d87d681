#pragma once

#include "tests/e2e/wine/probe/windows_api.h"

// Asks `condition` every 20 ms until it holds or `timeoutMs` has passed.
template <typename Condition>
bool PollUntil(int timeoutMs, Condition condition) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(20);
    }
}
