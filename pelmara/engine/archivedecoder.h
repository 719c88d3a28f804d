#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archiverecord.h"
#include "channelcorrections.h"

// Turns archive replies into lines of the output file.
//
// The record layout is in archiverecord.h; this is only its file format.
//
// Ten-channel records are grouped by time stamp: a group becomes one line
// "\n<counter>;<t2>:<t1>:<t0>;<t3>.<t5>.<t4>;<ch1>;...;<ch12>;" when a record
// with another time stamp arrives. A 7306-8 record is a line of its own with
// eight channel fields. Values are "%.4f" with a decimal comma.
//
// The grouping state lives as long as the object (the program), not per run.
class ArchiveDecoder {
public:
    static constexpr std::size_t kRecordLength = ArchiveRecord::kLength;    // КЛВ 7306
    static constexpr std::size_t kRecordLength8 = ArchiveRecord::kLength8;  // КЛВ 7306-8
    static constexpr int kChannels = 12;  // fields of a ten-channel line
    static constexpr int kChannels8 = ArchiveRecord::kValues8;

    // Payload bytes a reply needs to hold a whole record of the model.
    static std::size_t RecordLength(ArchiveDevice device);

    // At each Start: no pending group, no channel texts left from before.
    void BeginRun();

    // Decodes one record; yields the finished line, if any. counter is the
    // run's next record number, written at the head of the line. A payload
    // shorter than RecordLength yields nothing and changes nothing.
    std::optional<std::string> Decode(ArchiveDevice device, const std::uint8_t* payload,
                                      std::size_t length, std::int64_t counter);
    // The same for a record already parsed.
    std::optional<std::string> Format(ArchiveDevice device, const ArchiveRecord& record,
                                      std::int64_t counter);

    // The line of the group still pending at the end of a run, if any; the
    // group is then closed.
    std::optional<std::string> TakePending(std::int64_t counter);

    bool HasPending() const { return pending_; }

    // Applied to each decoded record's values; none when null.
    const ChannelCorrections* corrections = nullptr;

private:
    using TimeStamp = ArchiveRecord::TimeStamp;

    std::optional<std::string> FormatTenChannel(const ArchiveRecord& record, std::int64_t counter);
    std::string FormatEightChannel(const ArchiveRecord& record, std::int64_t counter);
    // "\n<counter>;<time>;<date>;" from the given stamp.
    static std::string LineHead(std::int64_t counter, const TimeStamp& stamp);
    std::string CloseGroup(std::int64_t counter);

    bool pending_ = false;
    TimeStamp previous_{};
    std::array<std::string, kChannels> channelTexts_;
};
