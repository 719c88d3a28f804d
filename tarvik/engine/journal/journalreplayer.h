#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "journalcodec.h"
#include "tarvikdoc.h"

// Reading a capture journal back: the store rebuilt from its records, or
// only the summary of what it holds.
namespace journal_format {

// What a journal holds, as its records left the store.
struct Summary {
    bool header = false;           // the header was whole and of this format
    bool headerDamaged = false;    // no whole header of any version (an empty file too)
    std::uint16_t version = 0;     // the version a whole header names
    std::uint16_t recordSize = 0;  // the record size a whole header names
    int records = 0;               // valid records replayed
    int dropped = 0;               // damaged records, a torn last one included
    // The store's sample count after the last record; kSlots when its last
    // slot holds a sample too (an earlier version of the run kept one there,
    // which no file takes).
    int samples = 0;
    std::int32_t firstStamp = 0;  // time stamps of the first and the last sample
    std::int32_t lastStamp = 0;
    // The humidity parameters of the last Humidity record; none in a journal
    // written before there were such records.
    std::optional<HumidityParameters> humidity;
    // Every change of them, at the slot from which it held: a restore
    // derives each sample with what it was taken with.
    HumidityHistory humidityHistory;
    // Numbers of the records whose sum failed, the first kListedDamaged of
    // them (a hostile file could name millions).
    std::vector<std::size_t> damagedRecords;
    // Reading stopped after kDamagedRun damaged records in a row: what
    // followed them is not read (a file with a long damaged or empty tail).
    bool stopped = false;
};

// A run of damaged records this long past the last good one is more than a
// whole day's store: nothing readable is expected behind it.
inline constexpr std::size_t kDamagedRun = CTarvikDoc::kSlots;
// Damaged records named in a Summary at most: as many as the store has slots.
inline constexpr std::size_t kListedDamaged = CTarvikDoc::kSlots;

// Rebuilds the store from a journal's bytes: the store is cleared first (a
// journal starts with the empty store of a starting program), then every
// valid record is applied in order, the held channels of each slot included.
// Humidities are not part of the journal (only their parameters): every humidity is left without a
// value.
// With checked, the Summarize() result of the same bytes, the sums are not
// computed a second time.
Summary Replay(const std::uint8_t* bytes, std::size_t size, CTarvikDoc& doc,
               const Summary* checked = nullptr);
// The same summary without a store to fill (for the question asked first).
Summary Summarize(const std::uint8_t* bytes, std::size_t size);

// Replay() or Summarize() of bytes that arrive in pieces of any size (a
// file read a piece at a time): each piece is checked and applied while it
// is still in the processor's cache.
class Replayer {
public:
    Replayer();  // the summary only
    explicit Replayer(CTarvikDoc& doc, const Summary* checked = nullptr);
    ~Replayer();
    Replayer(const Replayer&) = delete;
    Replayer& operator=(const Replayer&) = delete;

    void Add(const std::uint8_t* piece, std::size_t size);  // the journal's next bytes
    // Whether further bytes would change nothing (another format, or
    // reading stopped): the caller may stop reading the file.
    bool Done() const;
    Summary Finish();  // after its last piece

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace journal_format
