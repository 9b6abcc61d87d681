#include "companions/decode/standard_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "companions/common/wide_text_win32.h"

void PrepareStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

bool StandardOutputIsTerminal() {
    // Any console, whether or not it takes control sequences: it obeys the C0 ones.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::string StandardOutputErrorText() {
    // EINVAL is the runtime's name for every system error it has no errno for.
    return errno == EINVAL && _doserrno != 0 ? SystemErrorText(_doserrno) : std::strerror(errno);
}
