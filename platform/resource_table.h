#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/dialog_template.h"
#include "platform/static_text_size.h"

struct StringResource {
    UINT id;
    std::u16string_view text;
};

struct IconResource {
    UINT id;
    std::span<const std::byte> icoFile;  // a complete .ico file
};

struct VersionResource {
    unsigned major, minor, patch, build;
};

// Everything the program refers to by number, and how its dialogs' static texts are
// sized. The program defines ApplicationResources(); the layer finds templates,
// strings and icons in it.
struct ResourceTable {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
    VersionResource version;
    StaticTextPointSize staticTextPointSize = nullptr;  // none: the template's own size
};

const ResourceTable& ApplicationResources();

const DialogTemplate* FindDialogTemplate(UINT id);
const IconResource* FindIconResource(UINT id);
// An empty text for an ID the table does not have, as loading a missing string gives.
std::u16string_view LoadResourceString(UINT id);
