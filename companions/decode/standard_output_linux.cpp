/*
 * Linux needs no output preparation; isatty tells a terminal, and strerror names errno.
 */
#include "companions/decode/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

void PrepareStandardOutput() {}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

std::string StandardOutputErrorText() {
    return std::strerror(errno);
}
