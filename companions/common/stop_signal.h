#pragma once

#include <atomic>
#include <cstdio>

// What ends a companion's run from outside, and where its output goes.

// What a second request to stop does: the same as the first, or end the process at
// once, for a program that may be held in a read that a signal does not cut short.
enum class RepeatedStop { SameAsFirst, EndsProcess };

// From now on, Ctrl+C, a request to terminate and a closed terminal (SIGHUP; on
// Windows Ctrl+Break) set `stopRequested` instead of ending the process, and cut a
// wait in a companion's socket short. A closed pipe on the output no longer ends
// the process either: the write fails with EPIPE instead (see OutputClosed).
void StopOnInterrupt(std::atomic<bool>& stopRequested,
                     RepeatedStop repeated = RepeatedStop::SameAsFirst);

// Whether `stream` is a terminal that takes the live line's control sequences.
bool IsTerminal(std::FILE* stream);

// Whether the last write to `stream` failed because its reader went away (a pipe
// into `head`, say): the program then ends quietly.
bool OutputClosed(std::FILE* stream);

// Whether `stream` is a pipe whose reader has gone, found without writing to it, so
// that a program writing seldom still ends soon after `| head -1`. Always false
// where the system cannot tell.
bool OutputReaderGone(std::FILE* stream);
