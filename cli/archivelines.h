#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archivedecoder.h"

// `klv7306 archive --format influx`: each archive record as line protocol,
// one line per channel value, measurement klv7306, tags channel and device,
// field temperature, at the record's own time. The instrument keeps its
// clock in local time without a zone, so its time stamp is read as local
// time of the machine (TZ, or --tz).
struct ArchiveLines {
    ArchiveDevice device = ArchiveDevice::Klv7306;
    std::string deviceName;

    // The lines of one record payload, each ending in a line feed; empty when
    // the record carries no value or its time stamp is no date (then *badTime
    // is set, when given).
    std::string Lines(const std::uint8_t* payload, std::size_t length,
                      bool* badTime = nullptr) const;
};

// Seconds since 1970 of a local date and time. An hour that the clock passes
// twice (autumn) is taken the first time, in summer time; an hour the clock
// skips (spring) is read in the time before the change, so 02:30 on a
// night the clock moves from 02:00 to 03:00 becomes 03:30. Nothing when the
// fields are no date.
std::optional<std::int64_t> LocalTimeToEpoch(int year, int month, int day, int hour, int minute,
                                             int second);
