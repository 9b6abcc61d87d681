#pragma once

#include <optional>
#include <string>

// Starts Windows Sockets 2.2 for the rest of the process on the first call; later
// calls only report. None when the sockets can be used, else the one-line reason.
std::optional<std::string> StartWindowsSockets();
