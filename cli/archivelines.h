#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archivedecoder.h"

// `klv7306 archive --format influx`: each archive record as line protocol,
// one line per channel value, measurement klv7306, tags channel (1..10) and
// device, field temperature, at the record's own time. The instrument keeps
// its clock in local time without a zone, so its time stamp is read as
// local time of the machine (TZ, or --tz).
//
// The records of one run come in time order, which settles the autumn hour
// the clock passes twice: a record that steps back into that hour after its
// first pass belongs to the second, so no two records share an instant.
class ArchiveLines {
public:
    ArchiveLines(ArchiveDevice device, std::string deviceName);

    // What a record's time stamp told beside its lines.
    struct Notes {
        bool badTime = false;  // no date: the record gave no line
        bool inGap = false;    // a time the clock skips in spring (read as the time before)
        ArchiveRecord::TimeStamp stamp{};  // the record's, as sent
    };

    // The lines of one record payload, each ending in a line feed; empty when
    // the record carries no value for channels 1..10 or its time stamp is no
    // date. A value of -1000 or below is the instrument's "no value".
    std::string Lines(const std::uint8_t* payload, std::size_t length, Notes* notes = nullptr);

private:
    ArchiveDevice device_;
    std::string deviceName_;
    std::optional<std::int64_t> lastEpoch_;  // of the record before, in this run
};

// The instants a local date and time stands for in the zone of TZ.
struct LocalInstants {
    std::int64_t first = 0;  // the first pass; for a skipped time, the time before the change
    std::optional<std::int64_t> second;  // the second pass of an hour the clock passes twice
    bool skipped = false;                // an hour the clock skips (spring)
};

// Nothing when the fields are no date.
std::optional<LocalInstants> LocalTimeInstants(int year, int month, int day, int hour, int minute,
                                               int second);

// Seconds since 1970 of a local date and time, on its own: an hour that the
// clock passes twice (autumn) is taken the first time, in summer time; an
// hour the clock skips (spring) is read in the time before the change, so
// 02:30 on a night the clock moves from 02:00 to 03:00 becomes 03:30.
// Nothing when the fields are no date.
std::optional<std::int64_t> LocalTimeToEpoch(int year, int month, int day, int hour, int minute,
                                             int second);
