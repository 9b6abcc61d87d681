#include "resources/strings.h"

#include "resources/resource_ids.h"

namespace {
constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, u"&About Dashmere..."},
    {IDP_SOCKETS_INIT_FAILED, u"Windows sockets initialization failed."},
};
}  // namespace

std::span<const StringResource> StringTable() {
    return kStrings;
}
