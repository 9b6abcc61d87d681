/*
 * Expands the string-table macro into a constant array of number-and-text pairs and hands it out
 * as a read-only span.
 */
#include "resources/strings.h"

#include "resources/resource_script.h"

namespace {
// Each table entry becomes a {number, text} initializer; the empty u"" prefix concatenates with
// the text and makes the whole literal UTF-16.
#define DASHMERE_STRING_RESOURCE(number, text) {number, u"" text},
constexpr StringResource kStrings[] = {DASHMERE_STRING_TABLE(DASHMERE_STRING_RESOURCE)};
#undef DASHMERE_STRING_RESOURCE
}  // namespace

std::span<const StringResource> StringTable() {
    return kStrings;
}
