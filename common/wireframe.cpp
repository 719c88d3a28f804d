#include "wireframe.h"

#include <cstring>

#include "byteorder.h"

namespace wire_frame {

std::uint16_t Checksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint16_t>(sum + bytes[i]);
    return sum;
}

bool HeaderHolds(const std::uint8_t* header) {
    return Checksum(header, 5) == LowFirst16(header + 5);
}

std::optional<Frame> Parse(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size < kOverhead || !HeaderHolds(bytes)) return std::nullopt;
    // The length byte comes from the wire: a frame longer than what arrived
    // is incomplete, and its tail must not be read.
    if (FrameSize(bytes) > size) return std::nullopt;
    const std::uint8_t n = bytes[4];
    const std::uint8_t* payload = bytes + kHeaderSize;
    if (Checksum(payload, n) != LowFirst16(payload + n)) return std::nullopt;
    return Frame{LowFirst16(bytes), bytes[2], bytes[3], payload, n};
}

std::size_t Write(std::uint8_t* out, std::uint16_t address, std::uint8_t link1,
                  std::uint8_t link2, const std::uint8_t* payload, std::uint8_t length) {
    PutLowFirst16(out, address);
    out[2] = link1;
    out[3] = link2;
    out[4] = length;
    PutLowFirst16(out + 5, Checksum(out, 5));
    if (length > 0) std::memmove(out + kHeaderSize, payload, length);
    PutLowFirst16(out + kHeaderSize + length, Checksum(out + kHeaderSize, length));
    return length + kOverhead;
}

}  // namespace wire_frame
