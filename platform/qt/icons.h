#pragma once

#include <QIcon>
#include <QImage>
#include <cstddef>
#include <map>
#include <span>

#include "platform/types.h"

struct IconImpl {
    QIcon icon;
};

// Each size of a .ico file at its deepest colour, by width, as the toolkit's
// general image reader (and its plugins) reads them.
std::map<int, QImage> DeepestIcoImages(std::span<const std::byte> file);

// Icons from the program's resources, loaded once and kept, as shared icons are,
// for as long as the toolkit's application lives.
HICON LoadIconResource(UINT id);
