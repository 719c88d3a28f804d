#include "requestpayload.h"

#include "byteorder.h"

namespace request_payload {

namespace {

constexpr std::size_t kRecordAt = 2;
constexpr std::size_t kCountAt = 4;

}  // namespace

std::array<std::uint8_t, 5> ArchiveRead(std::uint16_t recordNumber, int count, std::uint8_t cap) {
    std::uint8_t records = static_cast<std::uint8_t>(count & 0xFF);
    if (records > cap) records = cap;
    if (records == 0) records = 1;
    std::array<std::uint8_t, 5> payload{kGroup, kArchiveRead, 0, 0, records};
    PutHighFirst16(payload.data() + kRecordAt, recordNumber);
    return payload;
}

std::optional<Request> Parse(const std::uint8_t* payload, std::size_t length) {
    if (payload == nullptr || length < 2 || payload[0] != kGroup) return std::nullopt;
    if (length == 2 && payload[1] == kCurrentValues) return Request{kCurrentValues, 0, 0};
    if (length == 5 && payload[1] == kArchiveRead)
        return Request{kArchiveRead, HighFirst16(payload + kRecordAt), payload[kCountAt]};
    return std::nullopt;
}

}  // namespace request_payload
