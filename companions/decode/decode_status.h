#pragma once

#include "companions/common/program_failure.h"

// dashmere-decode's exit status, as the other companions use theirs.
inline constexpr int kDecodeExitRows = 0;              // datagrams of 92 bytes were found
inline constexpr int kDecodeExitNoRows = 1;            // the captures hold none
inline constexpr int kDecodeExitFailure = kExitUsage;  // a bad command line, an unreadable
                                                       // or damaged capture, an output not written
