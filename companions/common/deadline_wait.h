#pragma once

#include <chrono>

// Sleeps until `deadline`, or less when a request to stop arrives (a signal; on
// Windows the console's interrupt, once StopOnInterrupt has been called). The
// caller looks at its stop flag and the time again.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
