#pragma once

#include <bit>
#include <cstdint>

// The instrument's channels and the byte order of its numbers.
inline constexpr int kChannelCount = 10;
inline constexpr std::uint32_t kAllChannelsMask = (1u << kChannelCount) - 1u;  // 0x3FF

// An IEEE single sent most significant byte first (replies, archive records).
inline float BigEndianFloat(const std::uint8_t* bytes) {
    const std::uint32_t bits = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
    return std::bit_cast<float>(bits);
}
