#include "archiverecord.h"

#include "byteorder.h"

std::size_t ArchiveRecordLength(ArchiveDevice device) {
    return device == ArchiveDevice::Klv7306_8 ? ArchiveRecord::kLength8 : ArchiveRecord::kLength;
}

std::optional<ArchiveRecord> ParseArchiveRecord(ArchiveDevice device, const std::uint8_t* payload,
                                                std::size_t length) {
    // Where the fields lie in the payload (see the layout in the header).
    constexpr std::size_t kTimeAt = 3, kChannelAt = 13, kValueAt = 14, kValuesAt8 = 9;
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
