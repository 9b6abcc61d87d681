#pragma once

#include <span>

#include "platform/resource_table.h"

// The string table: 101, the About item, and 103, the sockets failure message.
std::span<const StringResource> StringTable();
