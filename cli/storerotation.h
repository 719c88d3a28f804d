#pragma once

#include <cstdint>
#include <string>

#include "consolelog.h"
#include "tarvikdoc.h"

// `klv7306 monitor --rotate`: a store holds one local day at most. When a
// new sample belongs to another local day than the first sample of the
// store, or lands in the last slot, the samples before it are saved as
// NAME-YYYY-MM-DD.kr / .csv (the date of the store's first sample; "-2",
// "-3", ... when such a file exists already, so nothing is overwritten) and
// the new sample becomes the first of a fresh store. When the files cannot
// be written the samples stay and the store is saved again once it is full.
class StoreRotation {
public:
    StoreRotation(std::string krPath, std::string csvPath, const ConsoleLog& log)
        : krPath_(std::move(krPath)), csvPath_(std::move(csvPath)), log_(log) {}

    // Called while the sample in slot is being stored (its time stamp set,
    // the count not yet advanced). Returns the slot the sample is in after
    // a rotation (0), or slot itself.
    int OnSampleStored(CTarvikDoc& doc, int slot);
    // Saves what the store holds (at the end of the run); false when a file
    // could not be written.
    bool SaveStore(const CTarvikDoc& doc);
    bool Failed() const { return failed_; }

    // "day.kr" and the day 2026-12-15 give "day-2026-12-15.kr".
    static std::string DatedPath(const std::string& path, const std::string& day);
    static std::string LocalDay(std::int32_t stamp);  // "2026-12-15"

private:
    std::string krPath_;
    std::string csvPath_;
    const ConsoleLog& log_;
    bool failed_ = false;
    bool retryWhenFull_ = false;
};
