#pragma once

#include <cstddef>
#include <cstdint>

// The instrument's frame layer. A frame on the wire:
//   0-1  address, low byte first
//   2-3  the two link bytes (0 for Tarvik, 1 for the archive reader)
//   4    payload length n
//   5-6  16-bit sum of bytes 0-4, low byte first
//   7..  n payload bytes
//   7+n  16-bit sum of the payload, low byte first
class Kro {
public:
    static constexpr int kHeaderSize = 7;
    static constexpr int kFrameOverhead = 9;

    Kro() = default;
    virtual ~Kro();

    // Writes the frame for the object's address, payload length and payload
    // into out (room for n + 9 bytes); returns n + 9.
    std::uint8_t BuildFrame(std::uint8_t* out);

    // True when the first `received` bytes hold a whole frame with both sums
    // right; then PayloadLength()/Payload() describe its payload inside rx.
    // A length byte naming more bytes than were received is no valid reply.
    bool CheckReply(const std::uint8_t* rx, std::size_t received);

    void SetLinkBytes(std::uint8_t first, std::uint8_t second) {
        linkBytes_[0] = first;
        linkBytes_[1] = second;
    }

    static std::uint16_t FrameChecksum(const std::uint8_t* bytes, std::uint8_t count);

    std::uint8_t RequestCode02(std::uint8_t* out);
    std::uint8_t RequestCode03(std::uint8_t* out);

    std::uint8_t StatusBits() const { return status_; }
    std::uint16_t Address() const { return address_; }
    std::uint8_t PayloadLength() const { return payloadLength_; }
    const std::uint8_t* Payload() const { return payload_; }

protected:
    // Sets address and payload, then builds the frame.
    std::uint8_t BuildRequest(std::uint8_t* out, std::uint16_t address, const std::uint8_t* payload,
                              std::uint8_t length);

    std::uint8_t status_ = 0;
    std::uint16_t address_ = 0;
    std::uint8_t payloadLength_ = 0;
    const std::uint8_t* payload_ = nullptr;

private:
    std::uint8_t linkBytes_[2] = {0, 0};
    std::uint8_t requestBytes_[8] = {};  // payload of the request being built
};
