// The process entry: the program's application object, built during static
// initialisation, is started and ended here.

#include "platform/common/run_application.h"
#include "platform/win32/native_window.h"

int main() {
    return RunApplication(native::ModuleBaseName());
}
