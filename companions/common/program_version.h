#pragma once

#include <string>
#include <string_view>

// "NAME VERSION\n", for --version: the version of the Dashmere release the
// program was built from.
std::string VersionText(std::string_view programName);
