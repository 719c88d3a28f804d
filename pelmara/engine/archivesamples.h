#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archiveclock.h"
#include "archiverecord.h"
#include "channels.h"
#include "fileresult.h"

// The archive as a measurement file (.kr) that Tarvik opens like a run of
// its own: one sample per time group of the reading (the groups the
// spreadsheet file gets: a ten-channel record joins the group of the record
// before while their time stamps agree; a КЛВ 7306-8 record is a group of
// its own), stamped with the group's time read by ArchiveClock, holding the
// group's values of channels 1..10. Channels without a value (absent,
// channels 11 and 12, -1000 and below, not a number) get the store's
// no-value marker.
class ArchiveSamples {
public:
    struct Sample {
        std::int32_t stamp = 0;
        std::array<double, kChannelCount> values{};
    };

    // Why a group is left out of the file.
    enum class Skip {
        NoDate,      // its time stamp is no real date (month 0, day 32, ...)
        OutOfRange,  // its time does not fit the file's 32-bit stamp
    };
    struct Skipped {
        std::int64_t record = 0;  // the group's first record
        Skip reason = Skip::NoDate;
    };

    // At each Start of a reading: nothing kept from before.
    void BeginRun(ArchiveDevice device);

    // One record of the reading; recordNumber is its number in the archive.
    void Add(const ArchiveRecord& record, std::int64_t recordNumber);

    // No record of the group still open will come: it becomes a sample.
    void ClosePending();

    const std::vector<Sample>& Samples() const { return samples_; }
    const std::vector<Skipped>& SkippedGroups() const { return skipped_; }

    // Writes the samples: the first kSamplesPerFile to path, the next ones to
    // NAME-2.kr, NAME-3.kr, ... Each file is what Tarvik saves for that store
    // (every channel with at least one value in it), replaced atomically.
    // The files written are listed in written; the first failure ends it.
    FileResult Write(const std::string& path, std::vector<std::string>& written) const;

    // The name of part n (1, 2, ...) of path: path itself, then "day-2.kr"
    // (the number before the extension given, when path ends with it).
    static std::string PartName(const std::string& path, int part,
                                const std::string& extension = ".kr");

    static constexpr int kSamplesPerFile = 86399;

private:
    void OpenGroup(const ArchiveRecord& record, std::int64_t recordNumber);

    ArchiveDevice device_ = ArchiveDevice::Klv7306;
    ArchiveClock clock_;
    std::vector<Sample> samples_;
    std::vector<Skipped> skipped_;
    // The group still open: its sample, or nothing when it is left out.
    bool pending_ = false;
    ArchiveRecord::TimeStamp pendingStamp_{};
    std::optional<Sample> pendingSample_;
};
