#pragma once

#include <string_view>

// What both window layers' process entries do once their window system is up: the
// application object, built during static initialisation, is named after the
// executable unless it named itself, initialised, run, and ended. Returns the exit
// code.
int RunApplication(std::u16string_view executableBaseName);
