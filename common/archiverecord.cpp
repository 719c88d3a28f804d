#include "archiverecord.h"

#include "byteorder.h"
#include "requestpayload.h"

namespace {

// Where the fields lie in the payload (see the layout in the header).
constexpr std::size_t kCodeAt = 1, kTimeAt = 3, kChannelAt = 13, kValueAt = 14, kValuesAt8 = 9;

}  // namespace

std::size_t ArchiveRecordLength(ArchiveDevice device) {
    return device == ArchiveDevice::Klv7306_8 ? ArchiveRecord::kLength8 : ArchiveRecord::kLength;
}

std::optional<ArchiveRecord> ParseArchiveRecord(ArchiveDevice device, const std::uint8_t* payload,
                                                std::size_t length) {
    if (payload == nullptr || length < ArchiveRecordLength(device)) return std::nullopt;
    ArchiveRecord record;
    for (std::size_t i = 0; i < record.stamp.size(); ++i)
        record.stamp[i] = static_cast<std::int8_t>(payload[kTimeAt + i]);
    if (device == ArchiveDevice::Klv7306_8) {
        record.firstChannel = 1;
        record.valueCount = ArchiveRecord::kValues8;
        for (std::size_t k = 0; k < record.values.size(); ++k)
            record.values[k] = BigEndianFloat(payload + kValuesAt8 + 4 * k);
    } else {
        record.firstChannel = static_cast<std::int8_t>(payload[kChannelAt]);
        record.valueCount = 1;
        record.values[0] = BigEndianFloat(payload + kValueAt);
    }
    return record;
}

std::vector<std::uint8_t> EncodeArchiveRecord(ArchiveDevice device, const ArchiveRecord& record) {
    std::vector<std::uint8_t> payload(ArchiveRecordLength(device), 0);
    payload[0] = request_payload::kGroup;
    payload[kCodeAt] = request_payload::kArchiveRead;
    for (std::size_t i = 0; i < record.stamp.size(); ++i)
        payload[kTimeAt + i] = static_cast<std::uint8_t>(record.stamp[i]);
    if (device == ArchiveDevice::Klv7306_8) {
        for (std::size_t k = 0; k < record.values.size(); ++k)
            PutBigEndianFloat(payload.data() + kValuesAt8 + 4 * k, record.values[k]);
    } else {
        payload[kChannelAt] = static_cast<std::uint8_t>(record.firstChannel);
        PutBigEndianFloat(payload.data() + kValueAt, record.values[0]);
    }
    return payload;
}
