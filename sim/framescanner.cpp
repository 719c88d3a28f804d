#include "framescanner.h"

#include "kro.h"

namespace sim {

namespace {

std::uint16_t LowFirst(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(low | (high << 8));
}

void PutLowFirst(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

void FrameScanner::Append(const std::uint8_t* bytes, std::size_t count) {
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

bool FrameScanner::HeaderSumMatches() const {
    return Kro::FrameChecksum(buffer_.data(), 5) == LowFirst(buffer_[5], buffer_[6]);
}

std::optional<Frame> FrameScanner::Next() {
    while (buffer_.size() >= static_cast<std::size_t>(Kro::kHeaderSize)) {
        if (!HeaderSumMatches()) {
            buffer_.erase(buffer_.begin());
            continue;
        }
        const std::uint8_t n = buffer_[4];
        const std::size_t frameSize = n + static_cast<std::size_t>(Kro::kFrameOverhead);
        if (buffer_.size() < frameSize) return std::nullopt;
        const std::uint8_t* payload = buffer_.data() + Kro::kHeaderSize;
        if (Kro::FrameChecksum(payload, n) != LowFirst(payload[n], payload[n + 1])) {
            // A damaged frame, or a header look-alike inside junk: the real
            // frame may start at any later byte.
            buffer_.erase(buffer_.begin());
            continue;
        }
        Frame frame;
        frame.address = LowFirst(buffer_[0], buffer_[1]);
        frame.link1 = buffer_[2];
        frame.link2 = buffer_[3];
        frame.payload.assign(payload, payload + n);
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
    std::vector<std::uint8_t> out;
    out.reserve(n + static_cast<std::size_t>(Kro::kFrameOverhead));
    PutLowFirst(out, address);
    out.push_back(link1);
    out.push_back(link2);
    out.push_back(n);
    PutLowFirst(out, Kro::FrameChecksum(out.data(), 5));
    out.insert(out.end(), payload.begin(), payload.begin() + n);
    PutLowFirst(out, Kro::FrameChecksum(payload.data(), n));
    return out;
}

}  // namespace sim
