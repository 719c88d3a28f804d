#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// One frame as it came off the line, both sums already checked.
struct Frame {
    std::uint16_t address = 0;
    std::uint8_t link1 = 0;
    std::uint8_t link2 = 0;
    std::vector<std::uint8_t> payload;
};

// Finds frames in the byte stream the client writes. A frame may begin at
// any byte: where the header sum does not match, one byte is dropped and the
// search goes on, so junk on the line costs only itself.
class FrameScanner {
public:
    void Append(const std::uint8_t* bytes, std::size_t count);

    // The next whole frame with both sums right; frames with a wrong payload
    // sum are skipped. Nothing while the next frame is still arriving.
    std::optional<Frame> Next();

    // A frame that stopped arriving is given up: its first byte is dropped
    // so the search can start again behind it.
    void DropStalledByte();

    bool Empty() const { return buffer_.empty(); }

private:
    std::vector<std::uint8_t> buffer_;
};

// The bytes of a frame with the given header fields and payload (at most
// 255 bytes); both sums low byte first.
std::vector<std::uint8_t> BuildFrameBytes(std::uint16_t address, std::uint8_t link1,
                                          std::uint8_t link2,
                                          const std::vector<std::uint8_t>& payload);

}  // namespace sim
