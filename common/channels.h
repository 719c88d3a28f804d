#pragma once

#include <cstdint>

// The instrument's channels.
inline constexpr int kChannelCount = 10;
inline constexpr std::uint32_t kAllChannelsMask = (1u << kChannelCount) - 1u;  // 0x3FF
