#include "companions/decode/standard_output.h"

#include <unistd.h>

void PrepareStandardOutput() {}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}
