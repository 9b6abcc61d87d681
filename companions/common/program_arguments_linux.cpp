/*
 * Skips argv[0], the program's name, and keeps every argument as given.
 */
#include "companions/common/program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
