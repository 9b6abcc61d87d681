#pragma once

#include <string>
#include <vector>

// This machine's IPv4 addresses in dotted form, loopback excluded: where a sender
// on another machine can aim.
std::vector<std::string> LocalIPv4Addresses();
