#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The payloads of the КЛВ 7306 requests (inside the frame of wireframe.h),
// built here for both programs and read here by the simulator.
//
//   current values   0    0x40, the instrument's command group
//                    1    0x05
//   archive read     0    0x40
//                    1    0x06
//                    2-3  record number, high byte first (unlike the frame's address)
//                    4    records wanted, at least 1; at most 12 (КЛВ 7306) or 5 (КЛВ 7306-8)
//   code 0x40/0x08   0    0x40
//                    1    0x08 (no program sends it)
//
// The replies: currentvaluesreply.h, archiverecord.h.
namespace request_payload {

inline constexpr std::uint8_t kGroup = 0x40;
inline constexpr std::uint8_t kCurrentValues = 0x05;
inline constexpr std::uint8_t kArchiveRead = 0x06;
inline constexpr std::uint8_t kCode08 = 0x08;

inline constexpr std::uint8_t kArchiveCap = 12;  // records per archive read, КЛВ 7306
inline constexpr std::uint8_t kArchiveCap8 = 5;  // КЛВ 7306-8

// Two-byte requests: the group and a code.
inline std::array<std::uint8_t, 2> Code(std::uint8_t code) {
    return {kGroup, code};
}
// count: its low 8 bits, then above cap becomes cap and 0 becomes 1.
std::array<std::uint8_t, 5> ArchiveRead(std::uint16_t recordNumber, int count, std::uint8_t cap);

// A request as the instrument reads it.
struct Request {
    std::uint8_t code = 0;  // kCurrentValues or kArchiveRead
    std::uint16_t recordNumber = 0;
    std::uint8_t count = 0;
};
// Nothing for a payload that is neither request of the exact length.
std::optional<Request> Parse(const std::uint8_t* payload, std::size_t length);

}  // namespace request_payload
