#include "companions/decode/standard_output.h"

void PrepareStandardOutput() {}
