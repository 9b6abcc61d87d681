#pragma once

#include <QIcon>

#include "platform/types.h"

struct IconImpl {
    QIcon icon;
};

// Icons from the program's resources, loaded once and kept for the whole run, as
// shared icons are.
HICON LoadIconResource(UINT id);
