#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The two instrument models the archive reader knows; the values are the
// positions in the dialog's device list.
enum class ArchiveDevice { Klv7306 = 0, Klv7306_8 = 1 };

// Turns archive replies into lines of the output file.
//
// Payload of an archive reply (offsets from the first payload byte):
//   both models   1      command code, 6
//                 3-8    time stamp t0..t5, signed bytes (sec, min, hour, day, year, month)
//   КЛВ 7306      13     channel number, signed; 1..12 carries a value
//                 14-17  value, IEEE single, most significant byte first
//   КЛВ 7306-8    9-40   channels 1-8, IEEE singles, most significant byte first
//
// Ten-channel records are grouped by time stamp: a group becomes one line
// "\n<counter>;<t2>:<t1>:<t0>;<t3>.<t5>.<t4>;<ch1>;...;<ch12>;" when a record
// with another time stamp arrives. A 7306-8 record is a line of its own with
// eight channel fields. Values are "%.4f" with a decimal comma.
//
// The grouping state lives as long as the object (the program), not per run.
class ArchiveDecoder {
public:
    static constexpr std::size_t kRecordLength = 18;   // КЛВ 7306
    static constexpr std::size_t kRecordLength8 = 41;  // КЛВ 7306-8
    static constexpr int kChannels = 12;               // fields of a ten-channel line
    static constexpr int kChannels8 = 8;

    // Payload bytes a reply needs to hold a whole record of the model.
    static std::size_t RecordLength(ArchiveDevice device);

    // At each Start: no pending group, no channel texts left from before.
    void BeginRun();

    // Decodes one record; yields the finished line, if any. counter is the
    // run's next record number, written at the head of the line. A payload
    // shorter than RecordLength yields nothing and changes nothing.
    std::optional<std::string> Decode(ArchiveDevice device, const std::uint8_t* payload,
                                      std::size_t length, std::int64_t counter);

    // The line of the group still pending at the end of a run, if any; the
    // group is then closed.
    std::optional<std::string> TakePending(std::int64_t counter);

    bool HasPending() const { return pending_; }

private:
    using TimeStamp = std::array<std::int8_t, 6>;

    std::optional<std::string> DecodeTenChannel(const std::uint8_t* payload, std::int64_t counter);
    std::string DecodeEightChannel(const std::uint8_t* payload, std::int64_t counter);
    // "\n<counter>;<time>;<date>;" from the given stamp.
    static std::string LineHead(std::int64_t counter, const TimeStamp& stamp);
    std::string CloseGroup(std::int64_t counter);

    bool pending_ = false;
    TimeStamp previous_{};
    std::array<std::string, kChannels> channelTexts_;
};
