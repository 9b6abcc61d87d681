#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Counts and lists as a sentence says them.

// "1 datagram", "3 datagrams".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many);

// `items` joined by ", ", the last two by `last`: "a, b and c" with " and ";
// "a, b, c" with the default.
std::string Listed(std::span<const std::string> items, std::string_view last = ", ");
