#pragma once

#include <cstddef>
#include <cstdint>

// The instrument's frame layer as an object: the request builders and the
// reply check of both programs. The frame itself (layout, sums) is
// wire_frame's (wireframe.h); this class only holds what one exchange
// needs between the build and the check.
class Kro {
public:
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
