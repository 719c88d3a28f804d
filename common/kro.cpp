#include "kro.h"

#include <cstring>

#include "wireframe.h"

Kro::~Kro() = default;

std::uint16_t Kro::FrameChecksum(const std::uint8_t* bytes, std::uint8_t count) {
    return wire_frame::Checksum(bytes, count);
}

std::uint8_t Kro::BuildFrame(std::uint8_t* out) {
    // The length is 8-bit: only a 247-byte payload or more would wrap, and no
    // request comes near that.
    return static_cast<std::uint8_t>(
        wire_frame::Write(out, address_, linkBytes_[0], linkBytes_[1], payload_, payloadLength_));
}

bool Kro::CheckReply(const std::uint8_t* rx, std::size_t received) {
    const auto frame = wire_frame::Parse(rx, received);
    if (!frame) return false;
    payloadLength_ = frame->payloadLength;
    payload_ = frame->payload;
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
