#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The instrument's frame, in both directions, as bytes only (no line, no
// state). The one description of it; Kro, the simulator's scanner and the
// archive reader's frame reader all work through these functions.
//
//   Offset  Width  Field
//   0       2      address, low byte first
//   2       1      link byte 1 (0 for Tarvik, 1 for the archive reader)
//   3       1      link byte 2 (the same)
//   4       1      payload length n (0-255)
//   5       2      header sum: 16-bit sum of bytes 0-4, low byte first
//   7       n      payload (its layouts: requestpayload.h,
//                  currentvaluesreply.h, archiverecord.h)
//   7+n     2      payload sum: 16-bit sum of the n payload bytes, low byte first
//
// A frame is n + 9 bytes long. Numbers inside payloads go high byte first.
namespace wire_frame {

inline constexpr std::size_t kHeaderSize = 7;
inline constexpr std::size_t kOverhead = 9;  // header and payload sum

// The 16-bit sum of count bytes.
std::uint16_t Checksum(const std::uint8_t* bytes, std::size_t count);

// A frame's header fields and its payload inside the bytes it was parsed from.
struct Frame {
    std::uint16_t address = 0;
    std::uint8_t link1 = 0;
    std::uint8_t link2 = 0;
    const std::uint8_t* payload = nullptr;
    std::uint8_t payloadLength = 0;
};

// The header's own sum holds: what tells a frame start from junk (needs
// kHeaderSize bytes).
bool HeaderHolds(const std::uint8_t* header);
// The whole frame's size that a header names.
inline std::size_t FrameSize(const std::uint8_t* header) {
    return header[4] + kOverhead;
}
// The frame at the start of size bytes when it is whole and both sums
// hold; a length byte naming more bytes than there are gives nothing.
std::optional<Frame> Parse(const std::uint8_t* bytes, std::size_t size);
// Writes the frame of the given fields at out (room for length + 9 bytes);
// returns length + 9.
std::size_t Write(std::uint8_t* out, std::uint16_t address, std::uint8_t link1,
                  std::uint8_t link2, const std::uint8_t* payload, std::uint8_t length);

}  // namespace wire_frame
