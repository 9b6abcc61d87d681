#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "companions/check/check_loop.h"

// "Listening on 0.0.0.0:40000 for 10 s; Ctrl+C ends it early.": the first line.
std::string FormatListeningLine(std::optional<std::chrono::duration<double>> listenFor);

// "7 s left: 412 datagrams from 2 senders, 400 of 92 bytes", and "; 30 over IPv6"
// once some came so: kept up to date on a terminal, printed now and then elsewhere.
std::string FormatProgressLine(const CheckProgress& progress,
                               std::optional<std::chrono::duration<double>> listenFor);
