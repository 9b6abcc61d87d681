#pragma once

#include <string_view>

// The made-up car every profile of the feed drives, by the name its datagrams carry.
inline constexpr std::u16string_view kDemoCarName = u"DMX4";
