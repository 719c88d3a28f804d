#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The two instrument models the archive reader knows; the values are the
// positions in the dialog's device list.
enum class ArchiveDevice { Klv7306 = 0, Klv7306_8 = 1 };

// One archive record as the instrument sends it: the payload of the reply
// to an archive read (inside the frame of wireframe.h; the request:
// requestpayload.h).
//
//   Offset  Width  Field
//   both models
//   0       1      0x40, the command group (not examined)
//   1       1      0x06, the request's code echoed
//   3       6      time stamp t0..t5, signed bytes: second, minute, hour, day,
//                  year of the century, month
//   КЛВ 7306 (18 bytes)
//   13      1      channel number, signed; 1..12 carries a value
//   14      4      value, IEEE single, most significant byte first
//   КЛВ 7306-8 (41 bytes)
//   9       32     channels 1-8, IEEE singles, most significant byte first
//   other bytes    zero (not examined)
//
// Parsed and written here once; the archive file, the line protocol and the
// simulator only format or fill it.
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

// The reply payload of the record for the model: valueCount values from
// firstChannel (КЛВ 7306: values[0] for firstChannel; КЛВ 7306-8: all eight).
std::vector<std::uint8_t> EncodeArchiveRecord(ArchiveDevice device, const ArchiveRecord& record);
