#pragma once

#include <atomic>
#include <cstdio>

// From now on, Ctrl+C and a request to terminate set `stopRequested` instead of
// ending the process, and cut a wait in UdpListener::Receive short.
void StopOnInterrupt(std::atomic<bool>& stopRequested);

bool IsTerminal(std::FILE* stream);
