#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The two instrument models the archive reader knows; the values are the
// positions in the dialog's device list.
enum class ArchiveDevice { Klv7306 = 0, Klv7306_8 = 1 };

// One archive record as the instrument sends it. Payload of an archive reply
// (offsets from the first payload byte):
//   both models   1      command code, 6
//                 3-8    time stamp t0..t5, signed bytes (sec, min, hour, day, year, month)
//   КЛВ 7306      13     channel number, signed; 1..12 carries a value
//                 14-17  value, IEEE single, most significant byte first
//   КЛВ 7306-8    9-40   channels 1-8, IEEE singles, most significant byte first
// Parsed here once; the archive file and the line protocol only format it.
struct ArchiveRecord {
    static constexpr std::size_t kLength = 18;   // КЛВ 7306
    static constexpr std::size_t kLength8 = 41;  // КЛВ 7306-8
    static constexpr int kValues8 = 8;

    // t0..t5 as sent: second, minute, hour, day, year of the century, month.
    using TimeStamp = std::array<std::int8_t, 6>;
    TimeStamp stamp{};
    // The channel of values[0]; the others follow it. A КЛВ 7306 record
    // holds one value for the channel it names (any signed byte, checked by
    // the reader); a КЛВ 7306-8 record holds channels 1..8.
    int firstChannel = 1;
    int valueCount = 0;
    std::array<float, kValues8> values{};
};

// Payload bytes a reply needs to hold a whole record of the model.
std::size_t ArchiveRecordLength(ArchiveDevice device);

// The record in an archive reply's payload; nothing when the payload is
// shorter than a whole record of the model.
std::optional<ArchiveRecord> ParseArchiveRecord(ArchiveDevice device, const std::uint8_t* payload,
                                                std::size_t length);
