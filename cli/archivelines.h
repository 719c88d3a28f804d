#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archiveclock.h"
#include "archivedecoder.h"
#include "channelcorrections.h"

// `klv7306 archive --format influx`: each archive record as line protocol,
// one line per channel value, measurement klv7306, tags channel (1..10) and
// device, field temperature, at the record's own time. The instrument keeps
// its clock in local time without a zone: the times are read by ArchiveClock.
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

    // Applied to each record's values; none when null.
    const ChannelCorrections* corrections = nullptr;

private:
    ArchiveDevice device_;
    std::string deviceName_;
    ArchiveClock clock_;  // the times of this run's records
};

