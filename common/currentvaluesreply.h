#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "channels.h"

// The instrument's answer to the current-values request, as payload bytes
// (inside the frame of wireframe.h): written by the simulator, read by the
// acquisition run.
//
//   Offset  Width  Field
//   0       1      0x40, the command group (not examined)
//   1       1      0x05, the request's sub-code echoed: anything else is no such reply
//   2       5      unused, zero (not examined)
//   7       2      present-channel mask, high byte first; bit k = channel k + 1 (bits 0-9)
//   9       4 * m  one IEEE-754 single per present channel, ascending channel order,
//                  most significant byte first (m = channels present)
//
// With all ten channels the payload is 49 bytes, the frame 58.
namespace current_values_reply {

struct Reply {
    // As sent; bits 10-15 carry no value.
    std::uint16_t mask = 0;
    // values[k]: channel k + 1, meaningful where its mask bit is set.
    std::array<float, kChannelCount> values{};
};

// The payload of the reply.
std::vector<std::uint8_t> Encode(const Reply& reply);
// The reply in a payload; nothing when it is no current-values reply or is
// too short for the channels its mask names (no byte past length is read).
std::optional<Reply> Parse(const std::uint8_t* payload, std::size_t length);

}  // namespace current_values_reply
