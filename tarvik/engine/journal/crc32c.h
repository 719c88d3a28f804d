#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), the sum of the
// capture journal's header and records. The SSE 4.2 instruction computes it
// eight bytes at a time, fast enough to check a day's journal in about a
// millisecond; a table serves other processors.
namespace crc32c {

// The sum of size bytes, by the instruction where the processor has it.
std::uint32_t Sum(const std::uint8_t* bytes, std::size_t size);
// The same sum without the instruction (what other machines use).
std::uint32_t SumByTable(const std::uint8_t* bytes, std::size_t size);

// The sums of the first size bytes of four blocks that lie stride bytes
// apart, from first on. With the instruction the four run as independent
// chains, which keeps its pipeline full.
void SumFour(const std::uint8_t* first, std::size_t stride, std::size_t size,
             std::uint32_t sums[4]);

}  // namespace crc32c
