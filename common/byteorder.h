#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Numbers in byte strings, each order written once. The instrument sends its
// floats most significant byte first and its frame fields (address, sums)
// least significant first; the capture journal and the .kr file are
// little-endian throughout.

// An IEEE single sent most significant byte first (replies, archive records).
inline float BigEndianFloat(const std::uint8_t* bytes) {
    const std::uint32_t bits = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
    return std::bit_cast<float>(bits);
}

// The same written at out (4 bytes).
inline void PutBigEndianFloat(std::uint8_t* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(bits >> 24);
    out[1] = static_cast<std::uint8_t>(bits >> 16);
    out[2] = static_cast<std::uint8_t>(bits >> 8);
    out[3] = static_cast<std::uint8_t>(bits);
}

// An unsigned 16-bit number, low byte first (frame address, frame sums).
inline std::uint16_t LowFirst16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline void PutLowFirst16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

// An unsigned 16-bit number, high byte first (the channel mask of a reply).
inline std::uint16_t HighFirst16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline void PutHighFirst16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Any number type as sizeof(T) bytes, least significant first.
template <typename T>
void PutLittle(std::uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof value);
    if constexpr (std::endian::native != std::endian::little) std::reverse(out, out + sizeof value);
}

template <typename T>
T GetLittle(const std::uint8_t* in) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, in, sizeof bytes);
    if constexpr (std::endian::native != std::endian::little)
        std::reverse(bytes, bytes + sizeof bytes);
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// count numbers of type T as count * sizeof(T) bytes, each least significant
// first, and back: whole blocks of a file in one go.
template <typename T>
void PutLittleArray(std::uint8_t* out, const T* values, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out, values, count * sizeof(T));
    } else {
        for (std::size_t i = 0; i < count; ++i) PutLittle(out + i * sizeof(T), values[i]);
    }
}

template <typename T>
void GetLittleArray(T* values, const std::uint8_t* in, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(values, in, count * sizeof(T));
    } else {
        for (std::size_t i = 0; i < count; ++i) values[i] = GetLittle<T>(in + i * sizeof(T));
    }
}
