#include "framescanner.h"

#include "wireframe.h"

namespace sim {

void FrameScanner::Append(const std::uint8_t* bytes, std::size_t count) {
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<Frame> FrameScanner::Next() {
    while (buffer_.size() >= wire_frame::kHeaderSize) {
        if (!wire_frame::HeaderHolds(buffer_.data())) {
            buffer_.erase(buffer_.begin());
            continue;
        }
        const std::size_t frameSize = wire_frame::FrameSize(buffer_.data());
        if (buffer_.size() < frameSize) return std::nullopt;
        const auto parsed = wire_frame::Parse(buffer_.data(), buffer_.size());
        if (!parsed) {
            // A damaged frame, or a header look-alike inside junk: the real
            // frame may start at any later byte.
            buffer_.erase(buffer_.begin());
            continue;
        }
        Frame frame;
        frame.address = parsed->address;
        frame.link1 = parsed->link1;
        frame.link2 = parsed->link2;
        frame.payload.assign(parsed->payload, parsed->payload + parsed->payloadLength);
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(frameSize));
        return frame;
    }
    return std::nullopt;
}

void FrameScanner::DropStalledByte() {
    if (!buffer_.empty()) buffer_.erase(buffer_.begin());
}

std::vector<std::uint8_t> BuildFrameBytes(std::uint16_t address, std::uint8_t link1,
                                          std::uint8_t link2,
                                          const std::vector<std::uint8_t>& payload) {
    const auto n = static_cast<std::uint8_t>(payload.size());
    std::vector<std::uint8_t> out(n + wire_frame::kOverhead);
    wire_frame::Write(out.data(), address, link1, link2, payload.data(), n);
    return out;
}

}  // namespace sim
