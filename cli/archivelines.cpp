#include "archivelines.h"

#include <utility>

#include "channels.h"
#include "lineprotocol.h"
#include "readingrule.h"

ArchiveLines::ArchiveLines(ArchiveDevice device, std::string deviceName)
    : device_(device), deviceName_(std::move(deviceName)) {}

std::string ArchiveLines::Lines(const std::uint8_t* payload, std::size_t length, Notes* notes) {
    Notes ignored;
    if (notes == nullptr) notes = &ignored;
    auto record = ParseArchiveRecord(device_, payload, length);
    if (!record) return {};
    if (corrections) corrections->ApplyTo(*record);
    notes->stamp = record->stamp;
    const auto instant = clock_.Read(record->stamp);
    if (!instant) {
        notes->badTime = true;
        return {};
    }
    notes->inGap = instant->skipped;
    const std::int64_t epoch = instant->epoch;

    auto line = [&](int channel, float value) -> std::string {
        if (!IsReading(value)) return {};
        line_protocol::Point point;
        point.measurement = "klv7306";
        point.tags = {{"channel", std::to_string(channel)}, {"device", deviceName_}};
        point.fields = {{"temperature", static_cast<double>(value)}};
        point.timeNs = epoch * 1'000'000'000;
        const auto text = line_protocol::Format(point);
        return text ? *text + '\n' : std::string();
    };
    std::string out;
    for (int i = 0; i < record->valueCount; ++i) {
        const int channel = record->firstChannel + i;
        // Channels 11 and 12 of the record layout are no channels of the instrument.
        if (channel < 1 || channel > kChannelCount) continue;
        out += line(channel, record->values[static_cast<std::size_t>(i)]);
    }
    return out;
}
