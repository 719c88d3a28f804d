// Bytes of a capture journal, as a crash or a bad disk may leave them, read
// the two ways a restore reads them. Neither may crash or read out of
// bounds; both must agree, and every whole record is either taken or
// counted as dropped.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "journalformat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CTarvikDoc* doc = new CTarvikDoc;  // the store is 14 MB: one for the whole run
    // An exactly-sized copy, so any read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);

    const journal_format::Summary summary = journal_format::Summarize(bytes.data(), bytes.size());
    const journal_format::Summary replayed =
        journal_format::Replay(bytes.data(), bytes.size(), *doc, &summary);
    if (summary.samples < 0 || summary.samples > CTarvikDoc::kLastSlot) std::abort();
    if (replayed.samples != summary.samples || replayed.records != summary.records ||
        replayed.dropped != summary.dropped || replayed.firstStamp != summary.firstStamp ||
        replayed.lastStamp != summary.lastStamp || doc->SampleCount() != summary.samples)
        std::abort();
    if (summary.header) {
        const std::size_t body = size - journal_format::kHeaderSize;
        const std::size_t whole = body / journal_format::kRecordSize;
        const std::size_t torn = body % journal_format::kRecordSize ? 1 : 0;
        if (static_cast<std::size_t>(summary.records + summary.dropped) != whole + torn)
            std::abort();
    }
    if (summary.samples > 0 && doc->TimeStamps()[summary.samples - 1] != summary.lastStamp)
        std::abort();
    return 0;
}
