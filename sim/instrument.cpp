#include "instrument.h"

#include <cmath>
#include <ctime>
#include <numbers>

#include "archiverecord.h"
#include "channels.h"
#include "currentvaluesreply.h"
#include "requestpayload.h"

namespace sim {

namespace {

constexpr std::size_t kGeneratedRecords = 600;
constexpr std::time_t kArchiveStart = 1710489600;  // 2024-03-15 08:00:00 UTC

// t0 seconds, t1 minutes, t2 hours, t3 day, t4 year of the century, t5 month:
// the archive reader shows them as t2:t1:t0 and t3.t5.t4.
std::array<std::int8_t, 6> TimeBytes(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    return {
        static_cast<std::int8_t>(parts.tm_sec),        static_cast<std::int8_t>(parts.tm_min),
        static_cast<std::int8_t>(parts.tm_hour),       static_cast<std::int8_t>(parts.tm_mday),
        static_cast<std::int8_t>(parts.tm_year % 100), static_cast<std::int8_t>(parts.tm_mon + 1)};
}

}  // namespace

Readings DefaultReadings(std::uint16_t channels, std::size_t n) {
    Readings readings{};
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(n % 900) / 900.0;
    for (int k = 0; k < kChannelCount; ++k) {
        if ((channels & (1u << k)) == 0) continue;
        const double drift = 0.8 * std::sin(phase + 0.7 * k);
        const double base = k == 9 ? 18.5 : 21.2 + 0.25 * k;
        readings[static_cast<std::size_t>(k)] = static_cast<float>(base + drift);
    }
    return readings;
}

std::vector<ArchiveRecord> GenerateArchive(DeviceType device) {
    std::vector<ArchiveRecord> archive(kGeneratedRecords);
    for (std::size_t r = 0; r < archive.size(); ++r) {
        ArchiveRecord& record = archive[r];
        if (device == DeviceType::Klv7306) {
            // A minute's records, one a channel.
            const std::size_t minute = r / kChannelCount;
            const auto channel = static_cast<std::int8_t>(r % kChannelCount + 1);
            record.time = TimeBytes(kArchiveStart + static_cast<std::time_t>(minute) * 60);
            record.channel = channel;
            record.values[0] = *DefaultReadings(kAllChannelsMask, minute * 60)[channel - 1];
        } else {
            record.time = TimeBytes(kArchiveStart + static_cast<std::time_t>(r) * 60);
            const Readings readings = DefaultReadings(0xFF, r * 60);
            for (std::size_t k = 0; k < record.values.size(); ++k) record.values[k] = *readings[k];
        }
    }
    return archive;
}

Instrument::Instrument(const Options& options)
    : device_(options.device),
      channels_(options.channels),
      readings_(options.readings),
      archive_(options.archive.empty() ? GenerateArchive(options.device) : options.archive) {}

std::optional<std::vector<std::uint8_t>> Instrument::Answer(
    const std::vector<std::uint8_t>& request) {
    const auto asked = request_payload::Parse(request.data(), request.size());
    if (!asked) return std::nullopt;
    if (asked->code == request_payload::kCurrentValues) return CurrentValuesReply();
    // One record per request whatever the count: the programs ask for one.
    return ArchiveReply(asked->recordNumber);
}

std::vector<std::uint8_t> Instrument::CurrentValuesReply() {
    const std::size_t index = currentReplies_++;
    Readings readings;
    current_values_reply::Reply reply;
    if (readings_.empty()) {
        readings = DefaultReadings(channels_, index);
        reply.mask = channels_;  // bits 10-15 go out as given; they carry no value
    } else {
        readings = readings_[index % readings_.size()];
        for (std::size_t k = 0; k < readings.size(); ++k)
            if (readings[k]) reply.mask = static_cast<std::uint16_t>(reply.mask | (1u << k));
    }
    for (std::size_t k = 0; k < readings.size(); ++k) reply.values[k] = readings[k].value_or(0.0f);
    return current_values_reply::Encode(reply);
}

std::optional<std::vector<std::uint8_t>> Instrument::ArchiveReply(
    std::uint16_t recordNumber) const {
    if (recordNumber >= archive_.size()) return std::nullopt;
    const ArchiveRecord& stored = archive_[recordNumber];
    const bool eight = device_ == DeviceType::Klv7306_8;
    ::ArchiveRecord record;
    record.stamp = stored.time;
    record.firstChannel = eight ? 1 : stored.channel;
    record.valueCount = eight ? ::ArchiveRecord::kValues8 : 1;
    record.values = stored.values;
    return EncodeArchiveRecord(eight ? ArchiveDevice::Klv7306_8 : ArchiveDevice::Klv7306, record);
}

}  // namespace sim
