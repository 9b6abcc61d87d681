#pragma once

#include <string>

#include "companions/feed/feed_loop.h"

// "sent 1234 datagrams, 60.0/s": the line kept up to date on a terminal.
std::string FormatProgressLine(const FeedProgress& progress);

// "sent 1234 datagrams in 20.6 s, 60.0/s": the line left behind at the end.
std::string FormatFinalLine(const FeedProgress& progress);
