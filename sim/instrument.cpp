#include "instrument.h"

#include <cmath>
#include <ctime>
#include <numbers>

#include "byteorder.h"
#include "channels.h"

namespace sim {

namespace {

constexpr std::size_t kGeneratedRecords = 600;
constexpr std::time_t kArchiveStart = 1710489600;  // 2024-03-15 08:00:00 UTC

void PutFloat(std::vector<std::uint8_t>& out, std::size_t at, float value) {
    PutBigEndianFloat(out.data() + at, value);
}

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
    if (request.size() == 2 && request[0] == kGroup && request[1] == kCurrentValues)
        return CurrentValuesReply();
    if (request.size() == 5 && request[0] == kGroup && request[1] == kArchiveRead) {
        // One record per request whatever the count: the programs ask for one.
        return ArchiveReply(static_cast<std::uint16_t>(request[2] << 8 | request[3]));
    }
    return std::nullopt;
}

std::vector<std::uint8_t> Instrument::CurrentValuesReply() {
    const std::size_t index = currentReplies_++;
    Readings readings;
    std::uint16_t mask = 0;
    if (readings_.empty()) {
        readings = DefaultReadings(channels_, index);
        mask = channels_;  // bits 10-15 go out as given; they carry no value
    } else {
        readings = readings_[index % readings_.size()];
        for (std::size_t k = 0; k < readings.size(); ++k)
            if (readings[k]) mask = static_cast<std::uint16_t>(mask | (1u << k));
    }
    // 0: group, 1: sub-code, 2-6: unused, 7-8: mask, 9..: a value per channel
    std::vector<std::uint8_t> reply(9, 0);
    reply[0] = kGroup;
    reply[1] = kCurrentValues;
    PutHighFirst16(reply.data() + 7, mask);
    for (const auto& value : readings) {
        if (!value) continue;
        reply.resize(reply.size() + 4);
        PutFloat(reply, reply.size() - 4, *value);
    }
    return reply;
}

std::optional<std::vector<std::uint8_t>> Instrument::ArchiveReply(
    std::uint16_t recordNumber) const {
    if (recordNumber >= archive_.size()) return std::nullopt;
    const ArchiveRecord& record = archive_[recordNumber];
    const bool eight = device_ == DeviceType::Klv7306_8;
    // 0: group, 1: code, 3-8: t0..t5; ten-channel: 13 channel, 14-17 value;
    // 7306-8: eight values from 9 on
    std::vector<std::uint8_t> reply(eight ? kRecordSize8 : kRecordSize, 0);
    reply[0] = kGroup;
    reply[1] = kArchiveRead;
    for (std::size_t i = 0; i < record.time.size(); ++i)
        reply[3 + i] = static_cast<std::uint8_t>(record.time[i]);
    if (eight) {
        for (std::size_t k = 0; k < record.values.size(); ++k)
            PutFloat(reply, 9 + 4 * k, record.values[k]);
    } else {
        reply[13] = static_cast<std::uint8_t>(record.channel);
        PutFloat(reply, 14, record.values[0]);
    }
    return reply;
}

}  // namespace sim
