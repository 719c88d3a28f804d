#pragma once

#include <cstdint>
#include <optional>

#include "archiverecord.h"

// The instrument keeps its clock in local time without a zone, so an archive
// time stamp is read as local time of the machine (TZ, or the tool's --tz).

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

// Reads the time stamps of one run's records, which come in time order. That
// order settles the autumn hour the clock passes twice: a record that steps
// back into that hour after its first pass belongs to the second, so no two
// records share an instant. Every reader of archive times (line protocol,
// measurement file) goes through this one rule.
class ArchiveClock {
public:
    struct Instant {
        std::int64_t epoch = 0;
        bool skipped = false;  // a time the clock skips in spring, read as the time before
    };

    // Nothing when the stamp is no date (the clock's state is then unchanged).
    std::optional<Instant> Read(const ArchiveRecord::TimeStamp& stamp);

private:
    std::optional<std::int64_t> last_;  // the instant of the record before
};
