// Bytes of a capture journal, as a crash or a bad disk may leave them, read
// the two ways a restore reads them. Neither may crash or read out of
// bounds; both must agree, and every whole record is either taken or
// counted as dropped (unless a long damaged run ended the reading).
// fuzz/corpus/fuzz_journal_read holds cases found before.
//
// The first input byte chooses: bit 0 puts a valid header before the rest,
// bit 1 gives every whole record a matching sum, so the fuzzer reaches what
// records say (kinds, slots, counts) and not only their sums; the other six
// bits, when not 0, are the size of the pieces the bytes arrive in, as a
// file read a piece at a time delivers them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "journalformat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CTarvikDoc* doc = new CTarvikDoc;  // the store is 14 MB: one for the whole run
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> bytes;
    if (mode & 1) {
        const auto header = journal_format::EncodeHeader();
        bytes.assign(header.begin(), header.end());
    }
    bytes.insert(bytes.end(), data + 1, data + size);
    if ((mode & 2) && bytes.size() >= journal_format::kHeaderSize) {
        constexpr std::size_t kSumAt = journal_format::kRecordSize - 4;
        for (std::size_t at = journal_format::kHeaderSize;
             at + journal_format::kRecordSize <= bytes.size(); at += journal_format::kRecordSize) {
            const std::uint32_t sum = journal_format::Checksum(bytes.data() + at, kSumAt);
            for (std::size_t i = 0; i < 4; ++i)
                bytes[at + kSumAt + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        }
    }
    const std::vector<std::uint8_t> exact(bytes);  // so any read past the end is caught
    size = exact.size();

    const journal_format::Summary summary = journal_format::Summarize(exact.data(), size);
    if (const std::size_t piece = mode >> 2) {
        journal_format::Replayer pieced;
        for (std::size_t at = 0; at < size; at += piece)
            pieced.Add(exact.data() + at, std::min(piece, size - at));
        const journal_format::Summary same = pieced.Finish();
        if (same.samples != summary.samples || same.records != summary.records ||
            same.dropped != summary.dropped || same.damagedRecords != summary.damagedRecords ||
            same.lastStamp != summary.lastStamp || same.stopped != summary.stopped)
            std::abort();
    }
    if (summary.samples < 0 || summary.samples > CTarvikDoc::kLastSlot) std::abort();
    if (summary.damagedRecords.size() > journal_format::kListedDamaged) std::abort();
    if (summary.header && !summary.stopped) {
        const std::size_t body = size - journal_format::kHeaderSize;
        const std::size_t whole = body / journal_format::kRecordSize;
        const std::size_t torn = body % journal_format::kRecordSize ? 1 : 0;
        if (static_cast<std::size_t>(summary.records + summary.dropped) != whole + torn)
            std::abort();
    }
    // Clearing the 14 MB store is most of a run: only when there is
    // something to replay.
    if (summary.records == 0) return 0;
    const journal_format::Summary replayed =
        journal_format::Replay(exact.data(), size, *doc, &summary);
    if (replayed.samples != summary.samples || replayed.records != summary.records ||
        replayed.dropped != summary.dropped || replayed.firstStamp != summary.firstStamp ||
        replayed.lastStamp != summary.lastStamp || doc->SampleCount() != summary.samples)
        std::abort();
    if (summary.samples > 0 && doc->TimeStamps()[summary.samples - 1] != summary.lastStamp)
        std::abort();
    return 0;
}
