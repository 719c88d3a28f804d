#include "crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace crc32c {
namespace {

#if defined(__x86_64__)
const bool kHasInstruction = __builtin_cpu_supports("sse4.2");

std::uint64_t Word(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);  // the instruction takes the bytes in memory order
    return word;
}

__attribute__((target("sse4.2"))) std::uint32_t SumByInstruction(const std::uint8_t* bytes,
                                                                 std::size_t size) {
    std::uint64_t crc = ~0u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) crc = _mm_crc32_u64(crc, Word(bytes + i));
    auto crc32 = static_cast<std::uint32_t>(crc);
    for (; i < size; ++i) crc32 = _mm_crc32_u8(crc32, bytes[i]);
    return ~crc32;
}

__attribute__((target("sse4.2"))) void SumFourByInstruction(const std::uint8_t* first,
                                                            std::size_t stride, std::size_t size,
                                                            std::uint32_t sums[4]) {
    const std::uint8_t* r0 = first;
    const std::uint8_t* r1 = r0 + stride;
    const std::uint8_t* r2 = r1 + stride;
    const std::uint8_t* r3 = r2 + stride;
    // Four named chains, so that they stay in registers.
    std::uint64_t c0 = ~0u, c1 = ~0u, c2 = ~0u, c3 = ~0u;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        c0 = _mm_crc32_u64(c0, Word(r0 + at));
        c1 = _mm_crc32_u64(c1, Word(r1 + at));
        c2 = _mm_crc32_u64(c2, Word(r2 + at));
        c3 = _mm_crc32_u64(c3, Word(r3 + at));
    }
    const std::uint8_t* blocks[4] = {r0, r1, r2, r3};
    const std::uint64_t chains[4] = {c0, c1, c2, c3};
    for (std::size_t j = 0; j < 4; ++j) {
        auto crc = static_cast<std::uint32_t>(chains[j]);
        std::size_t i = at;
        if (i + 4 <= size) {
            std::uint32_t half;
            std::memcpy(&half, blocks[j] + i, sizeof half);
            crc = _mm_crc32_u32(crc, half);
            i += 4;
        }
        for (; i < size; ++i) crc = _mm_crc32_u8(crc, blocks[j][i]);
        sums[j] = ~crc;
    }
}
#endif

}  // namespace

std::uint32_t SumByTable(const std::uint8_t* bytes, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (c & 1 ? 0x82F63B78u : 0);
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = ~0u;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Sum(const std::uint8_t* bytes, std::size_t size) {
#if defined(__x86_64__)
    if (kHasInstruction) return SumByInstruction(bytes, size);
#endif
    return SumByTable(bytes, size);
}

void SumFour(const std::uint8_t* first, std::size_t stride, std::size_t size,
             std::uint32_t sums[4]) {
#if defined(__x86_64__)
    if (kHasInstruction) return SumFourByInstruction(first, stride, size, sums);
#endif
    for (std::size_t j = 0; j < 4; ++j) sums[j] = SumByTable(first + j * stride, size);
}

}  // namespace crc32c
