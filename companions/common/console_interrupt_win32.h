#pragma once

// The event that Ctrl+C or Ctrl+Break sets once StopOnInterrupt has been called
// (a HANDLE; null before), so that a wait for a datagram can end on it.
void* ConsoleInterruptEvent();
