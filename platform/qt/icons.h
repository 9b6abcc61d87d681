#pragma once

#include <QIcon>

#include "platform/types.h"

struct IconImpl {
    QIcon icon;
};

// Icons from the program's resources, loaded once and kept, as shared icons are,
// for as long as the toolkit's application lives.
HICON LoadIconResource(UINT id);
