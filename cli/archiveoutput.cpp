#include "archiveoutput.h"

#include <algorithm>

#include "fileresult.h"

bool ArchiveOutput::Put(const std::string& lines, std::int64_t record) {
    if (error_ != 0) return false;
    if (lines.empty()) return true;
    // Straight to the descriptor: a stdio buffer would hold the failure back
    // until the next flush, past the record it belongs to.
    if (const int failed = WriteAll(fd_, lines.data(), lines.size()); failed != 0) {
        error_ = failed;
        lostFrom_ = record;
        return false;
    }
    linesSent_ += static_cast<long>(std::count(lines.begin(), lines.end(), '\n'));
    return true;
}
