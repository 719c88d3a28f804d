#include "kro.h"

#include <cstring>

Kro::~Kro() = default;

std::uint16_t Kro::FrameChecksum(const std::uint8_t* bytes, std::uint8_t count) {
    std::uint16_t sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<std::uint16_t>(sum + bytes[i]);
    return sum;
}

std::uint8_t Kro::BuildFrame(std::uint8_t* out) {
    const std::uint8_t n = payloadLength_;
    out[0] = static_cast<std::uint8_t>(address_ & 0xFF);
    out[1] = static_cast<std::uint8_t>(address_ >> 8);
    out[2] = linkBytes_[0];
    out[3] = linkBytes_[1];
    out[4] = n;
    const std::uint16_t headerSum = FrameChecksum(out, 5);
    out[5] = static_cast<std::uint8_t>(headerSum & 0xFF);
    out[6] = static_cast<std::uint8_t>(headerSum >> 8);
    if (n > 0) std::memcpy(out + kHeaderSize, payload_, n);
    const std::uint16_t payloadSum = FrameChecksum(out + kHeaderSize, n);
    out[kHeaderSize + n] = static_cast<std::uint8_t>(payloadSum & 0xFF);
    out[kHeaderSize + n + 1] = static_cast<std::uint8_t>(payloadSum >> 8);
    // The length is 8-bit: only a 247-byte payload or more would wrap, and no
    // request comes near that.
    return static_cast<std::uint8_t>(n + kFrameOverhead);
}

bool Kro::CheckReply(const std::uint8_t* rx, std::size_t received) {
    if (rx == nullptr || received < static_cast<std::size_t>(kFrameOverhead)) return false;
    const std::uint16_t headerSum = static_cast<std::uint16_t>(rx[5] | (rx[6] << 8));
    if (FrameChecksum(rx, 5) != headerSum) return false;
    const std::uint8_t n = rx[4];
    // The length byte comes from the wire: a frame longer than what arrived
    // is incomplete, and its tail must not be read.
    if (static_cast<std::size_t>(n) + kFrameOverhead > received) return false;
    const std::uint8_t* payload = rx + kHeaderSize;
    const std::uint16_t payloadSum = static_cast<std::uint16_t>(payload[n] | (payload[n + 1] << 8));
    if (FrameChecksum(payload, n) != payloadSum) return false;
    payloadLength_ = n;
    payload_ = payload;
    status_ |= 0x01;
    return true;
}

std::uint8_t Kro::BuildRequest(std::uint8_t* out, std::uint16_t address,
                               const std::uint8_t* payload, std::uint8_t length) {
    // Requests are short; keep a copy so the frame never points at the
    // caller's temporaries.
    if (length > sizeof requestBytes_) length = sizeof requestBytes_;
    std::memcpy(requestBytes_, payload, length);
    address_ = address;
    payloadLength_ = length;
    payload_ = requestBytes_;
    return BuildFrame(out);
}

std::uint8_t Kro::RequestCode02(std::uint8_t* out) {
    const std::uint16_t address = 0xFFFF;
    const std::uint8_t payload[] = {0x02, static_cast<std::uint8_t>(address & 0xFF),
                                    static_cast<std::uint8_t>(address >> 8)};
    return BuildRequest(out, address, payload, sizeof payload);
}

std::uint8_t Kro::RequestCode03(std::uint8_t* out) {
    const std::uint8_t payload[] = {0x03};
    return BuildRequest(out, address_, payload, sizeof payload);
}
