#pragma once

#include <cstdint>
#include <string>

// The archive's line protocol on standard output. Every write is checked:
// a closed pipe (`| head -1`) or a full disk ends the run as a failure,
// with the record to read on from, instead of passing for success.
class ArchiveOutput {
public:
    explicit ArchiveOutput(int fd) : fd_(fd) {}

    // Writes the lines of one record in one go; false once a write failed
    // (this one or one before).
    bool Put(const std::string& lines, std::int64_t record);

    bool Failed() const { return error_ != 0; }
    int Error() const { return error_; }                 // errno of the failed write
    std::int64_t LostFrom() const { return lostFrom_; }  // record whose lines failed
    long LinesSent() const { return linesSent_; }

private:
    int fd_;
    int error_ = 0;
    std::int64_t lostFrom_ = 0;
    long linesSent_ = 0;
};
