#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "simulator.h"

namespace sim {

// What the instrument does with a request, without any line: turns request
// payloads into reply payloads (their bytes: requestpayload.h,
// currentvaluesreply.h, archiverecord.h).
class Instrument {
public:
    explicit Instrument(const Options& options);

    // The reply payload, or nothing where the instrument keeps quiet: a
    // request it does not know, or a record number beyond its archive.
    std::optional<std::vector<std::uint8_t>> Answer(const std::vector<std::uint8_t>& request);

    std::size_t ArchiveSize() const { return archive_.size(); }

private:
    std::vector<std::uint8_t> CurrentValuesReply();
    std::optional<std::vector<std::uint8_t>> ArchiveReply(std::uint16_t recordNumber) const;

    DeviceType device_;
    std::uint16_t channels_;
    std::vector<Readings> readings_;
    std::vector<ArchiveRecord> archive_;
    std::size_t currentReplies_ = 0;
};

// Room temperatures drifting slowly with the sample number n (seconds):
// channels 1-9 between about 20 and 24 degrees, channel 10 a few degrees
// lower as the wet bulb. Channels missing from the mask have no value.
Readings DefaultReadings(std::uint16_t channels, std::size_t n);

// An archive of 600 records a minute apart from 2024-03-15 08:00:00: for the
// ten-channel model ten records (channels 1-10) per time stamp, for the
// 7306-8 one record of eight values per time stamp.
std::vector<ArchiveRecord> GenerateArchive(DeviceType device);

}  // namespace sim
