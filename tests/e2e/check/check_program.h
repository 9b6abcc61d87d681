#pragma once

#include <chrono>
#include <string>

// The built dashmere-check and what the tests wait for from it.
inline const std::string kCheck = DASHMERE_CHECK_EXECUTABLE;
inline const std::string kListening = "Listening on 0.0.0.0:40000";
constexpr std::chrono::seconds kStartTimeout{20};
constexpr std::chrono::seconds kRunTimeout{30};
