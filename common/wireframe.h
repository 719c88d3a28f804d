#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The instrument's frame on the wire, as bytes only (no line, no state):
//   0-1  address, low byte first
//   2-3  the two link bytes (0 for Tarvik, 1 for the archive reader)
//   4    payload length n
//   5-6  16-bit sum of bytes 0-4, low byte first
//   7..  n payload bytes
//   7+n  16-bit sum of the payload, low byte first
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
