#include "currentvaluesreply.h"

#include <bit>

#include "byteorder.h"
#include "requestpayload.h"

namespace current_values_reply {

namespace {

constexpr std::size_t kSubCodeAt = 1;
constexpr std::size_t kMaskAt = 7;
constexpr std::size_t kValuesAt = 9;
constexpr std::size_t kValueSize = 4;

bool Present(std::uint16_t mask, int k) {
    return (mask & (1u << k)) != 0;
}

}  // namespace

std::vector<std::uint8_t> Encode(const Reply& reply) {
    std::vector<std::uint8_t> payload(kValuesAt, 0);
    payload[0] = request_payload::kGroup;
    payload[kSubCodeAt] = request_payload::kCurrentValues;
    PutHighFirst16(payload.data() + kMaskAt, reply.mask);
    for (int k = 0; k < kChannelCount; ++k) {
        if (!Present(reply.mask, k)) continue;
        payload.resize(payload.size() + kValueSize);
        PutBigEndianFloat(payload.data() + payload.size() - kValueSize,
                          reply.values[static_cast<std::size_t>(k)]);
    }
    return payload;
}

std::optional<Reply> Parse(const std::uint8_t* payload, std::size_t length) {
    if (payload == nullptr || length < kValuesAt ||
        payload[kSubCodeAt] != request_payload::kCurrentValues)
        return std::nullopt;
    Reply reply;
    reply.mask = HighFirst16(payload + kMaskAt);
    const int present = std::popcount(static_cast<unsigned>(reply.mask & kAllChannelsMask));
    // The values the mask announces must all have arrived: never decode bytes
    // that are not part of the reply.
    if (length < kValuesAt + kValueSize * static_cast<std::size_t>(present)) return std::nullopt;
    std::size_t at = kValuesAt;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!Present(reply.mask, k)) continue;
        reply.values[static_cast<std::size_t>(k)] = BigEndianFloat(payload + at);
        at += kValueSize;
    }
    return reply;
}

}  // namespace current_values_reply
