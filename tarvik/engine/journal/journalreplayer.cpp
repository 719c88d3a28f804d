#include "journalreplayer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "channels.h"

namespace journal_format {
namespace {

constexpr auto kAllChannels = static_cast<std::uint16_t>(kAllChannelsMask);

// The slots below count that a record stored, moved down over those none
// did (their records were dropped): move(from, to) for each slot that moves.
// Returns the new count.
template <typename Stored, typename Move>
int CloseGaps(int count, const Stored& stored, const Move& move) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!stored(i)) continue;
        if (kept != i) move(i, kept);
        ++kept;
    }
    return kept;
}

bool InStore(std::int32_t slot) {
    return slot >= 0 && slot <= CTarvikDoc::kLastSlot;
}

// A count of both stores below: up to every slot, the last one included
// (an earlier version of the run stored a sample there, which no file
// takes; a summary counts it, so the recovery can put it in a file of its
// own).
int StoreCount(int count) {
    return std::clamp(count, 0, CTarvikDoc::kSlots);
}

// The stamp at the count goes with it where one is kept there.
void KeepStampAtCount(std::int32_t* stamps, int kept, int count) {
    if (count < CTarvikDoc::kSlots) stamps[kept] = stamps[count];
}

// Values written past the cache (below) are in the store once this returns.
void EndStreaming() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

// Only what a summary needs of the store: the stamps and the count.
class StampStore {
public:
    StampStore() : stamps_(CTarvikDoc::kSlots, 0), stored_(CTarvikDoc::kSlots, 0) {}
    void Clear() {
        count_ = 0;
        ForgetStoredSlots();
    }
    void ForgetStoredSlots() { std::fill(stored_.begin(), stored_.end(), std::uint8_t{0}); }
    void StoreTemperatures(int slot, std::uint16_t, const std::uint8_t*) {
        stored_[static_cast<std::size_t>(slot)] = 1;  // the values themselves are not needed
    }
    void SetTimeStamp(int slot, std::int32_t stamp) {
        stamps_[static_cast<std::size_t>(slot)] = stamp;
    }
    void SetHeld(int, std::uint16_t) {}
    void SetSampleCount(int count) { count_ = StoreCount(count); }
    void Finish() {
        const auto at = [](int slot) { return static_cast<std::size_t>(slot); };
        const int kept = CloseGaps(
            count_, [&](int i) { return stored_[at(i)] != 0; },
            [&](int from, int to) { stamps_[at(to)] = stamps_[at(from)]; });
        KeepStampAtCount(stamps_.data(), kept, count_);
        count_ = kept;
    }
    int SampleCount() const { return count_; }
    const std::int32_t* TimeStamps() const { return stamps_.data(); }

private:
    std::vector<std::int32_t> stamps_;
    std::vector<std::uint8_t> stored_;  // per slot: a record stored it since the last clear
    int count_ = 0;
};

// The store being rebuilt. A clear (at the start, at a reset) is not done on
// the 14 MB at once: what each slot got since the last clear is noted, and
// Finish() puts "no value" where nothing came. A day's journal writes nearly
// every value anyway, so this saves writing the store twice. Values of
// consecutive slots are gathered and written a channel at a time: ten
// series written side by side a value each are twice as slow to fill.
class DocStore {
public:
    explicit DocStore(CTarvikDoc& doc)
        : doc_(doc),
          stamps_(doc.TimeStamps()),
          held_(doc.HeldChannels()),
          written_(CTarvikDoc::kSlots, 0) {
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            series_[static_cast<std::size_t>(k)] = doc.Temperatures(k);
    }
    void Clear() {
        gathered_ = 0;  // cleared as well
        std::fill(written_.begin(), written_.end(), std::uint16_t{0});
        count_ = 0;
    }
    // The temperatures of the record at record.
    void StoreTemperatures(int slot, std::uint16_t mask, const std::uint8_t* record) {
        const auto i = static_cast<std::size_t>(slot);
        if (gathered_ == kGather || (gathered_ > 0 && i != firstGathered_ + gathered_)) Flush();
        if (gathered_ == 0) {
            firstGathered_ = i;
            gatheredInAll_ = kAllChannels;
        }
        ReadTemperatures(record, gather_[gathered_]);
        gatheredInAll_ &= mask;
        gatheredMask_[gathered_++] = mask;
        written_[i] = static_cast<std::uint16_t>(written_[i] | (mask & kAllChannels) | kSlotStored);
    }
    // The values stay (a live store keeps them too); only which slots a
    // record stored is forgotten.
    void ForgetStoredSlots() {
        for (std::uint16_t& written : written_)
            written = static_cast<std::uint16_t>(written & ~kSlotStored);
    }
    void SetTimeStamp(int slot, std::int32_t stamp) { stamps_[slot] = stamp; }
    void SetHeld(int slot, std::uint16_t channels) { held_[slot] = channels; }
    void SetSampleCount(int count) { count_ = StoreCount(count); }
    void Finish() {
        Flush();
        EndStreaming();  // the streamed values are seen before the store is used
        for (std::size_t i = 0; i < written_.size(); ++i) {
            // Held only what a record since the last clear held.
            held_[i] = static_cast<std::uint16_t>(held_[i] & written_[i] & kAllChannels);
            const unsigned missing = ~written_[i] & kAllChannels;
            if (missing == 0) continue;
            for (std::size_t k = 0; k < series_.size(); ++k)
                if (missing & (1u << k)) series_[k][i] = CTarvikDoc::kNoValue;
        }
        CloseGapsOfDroppedRecords();
        doc_.ClearHumidities();       // not part of the journal
        doc_.SetSampleCount(count_);  // the last slot's sample stays past the count
    }
    int SampleCount() const { return count_; }
    const std::int32_t* TimeStamps() const { return stamps_; }

private:
    static constexpr std::size_t kGather = 512;
    static constexpr std::uint16_t kSlotStored = 0x8000;  // in written_: a record stored the slot

    // A slot below the count that no record stored belongs to a dropped
    // record: the samples after it move up, so it leaves no row.
    void CloseGapsOfDroppedRecords() {
        const int kept = CloseGaps(
            count_,
            [&](int i) { return (written_[static_cast<std::size_t>(i)] & kSlotStored) != 0; },
            [&](int from, int to) {
                for (double* series : series_) series[to] = series[from];
                stamps_[to] = stamps_[from];
                held_[to] = held_[from];
            });
        if (kept == count_) return;
        KeepStampAtCount(stamps_, kept, count_);
        for (int i = kept; i < count_; ++i) {
            for (double* series : series_) series[i] = CTarvikDoc::kNoValue;
            held_[i] = 0;
        }
        count_ = kept;
    }

    void Flush() {
        const std::size_t n = gathered_;
        for (std::size_t k = 0; k < series_.size(); ++k) {
            double* to = series_[k] + firstGathered_;
            const unsigned bit = 1u << k;
            if (gatheredInAll_ & bit) {
                StreamOut(to, k, n);
                continue;
            }
            for (std::size_t i = 0; i < n; ++i)
                if (gatheredMask_[i] & bit) to[i] = gather_[i][k];
        }
        gathered_ = 0;
    }

    // Channel k's values of the first n gathered slots, written past the
    // cache: the store is far larger than the cache, and a write that first
    // reads the line it fills moves twice the bytes.
    void StreamOut(double* to, std::size_t k, std::size_t n) const {
#if defined(__x86_64__)
        for (std::size_t i = 0; i < n; ++i)
            _mm_stream_si64(reinterpret_cast<long long*>(to + i),
                            std::bit_cast<long long>(gather_[i][k]));
#else
        for (std::size_t i = 0; i < n; ++i) to[i] = gather_[i][k];
#endif
    }

    CTarvikDoc& doc_;
    std::int32_t* stamps_;
    std::uint16_t* held_;
    int count_ = 0;  // the store's, given to it at the end
    std::array<double*, CTarvikDoc::kChannels> series_{};
    std::vector<std::uint16_t> written_;  // per slot, the channels set since the last clear
    // Values of the slots from firstGathered_ on, not yet in the store; kept
    // as they came, a slot's ten together (ten rows of 4 KB would all fall in
    // the same cache set).
    std::array<CTarvikDoc::ChannelValues, kGather> gather_{};
    std::array<std::uint16_t, kGather> gatheredMask_{};
    unsigned gatheredInAll_ = 0;  // the channels present in every gathered slot
    std::size_t firstGathered_ = 0;
    std::size_t gathered_ = 0;
};

// Applies one record as the store took it; false for a record that makes no
// sense (a slot outside the store), which is then counted as dropped.
// The record's temperatures are read from its bytes by the store, if it
// needs them.
template <typename Store>
bool Apply(const Record& r, const std::uint8_t* bytes, Store& store) {
    switch (r.kind) {
        case RecordKind::Sample:
            if (!InStore(r.slot)) return false;
            store.StoreTemperatures(r.slot, r.presentMask, bytes);
            store.SetTimeStamp(r.slot, r.stamp);
            store.SetHeld(r.slot, 0);  // until its Held record says otherwise
            store.SetSampleCount(r.slot + 1);
            return true;
        case RecordKind::Reset:
            store.Clear();
            return true;
        case RecordKind::Content:
            if (!InStore(r.slot)) return false;
            // Every slot below the new count comes with a record of its own;
            // one whose record is dropped must not pass for an earlier sample.
            store.ForgetStoredSlots();
            store.SetSampleCount(r.slot);
            store.SetTimeStamp(r.slot, r.stamp);
            return true;
        case RecordKind::ContentSlot:
            if (!InStore(r.slot)) return false;
            store.StoreTemperatures(r.slot, kAllChannels, bytes);
            store.SetTimeStamp(r.slot, r.stamp);
            store.SetHeld(r.slot, 0);
            return true;
        case RecordKind::Held:
            if (!InStore(r.slot)) return false;
            store.SetHeld(r.slot, static_cast<std::uint16_t>(r.presentMask & kAllChannels));
            return true;
        case RecordKind::Humidity:
            return true;  // the summary's, not the store's
    }
    return false;
}

// Replays a journal's bytes into a store as they arrive, in pieces of any
// size: each piece is checked and applied while it is still in the cache.
template <typename Store>
class ReplayerOf {
public:
    // checked: the summary of the same bytes, whose sums need no second look.
    ReplayerOf(Store& store, const Summary* checked) : store_(store), checked_(checked) {
        store_.Clear();
        // A list cut at its limit does not name every damaged record: the
        // sums are then computed again.
        if (checked_ && checked_->damagedRecords.size() >= kListedDamaged) checked_ = nullptr;
        if (checked_) nextDamaged_ = checked_->damagedRecords.begin();
    }

    bool Done() const { return foreign_ || summary_.stopped; }

    // The next size bytes of the journal.
    void Add(const std::uint8_t* piece, std::size_t size) {
        while (size > 0 && !Done()) {
            const std::size_t unit = headerRead_ ? kRecordSize : kHeaderSize;
            if (!carry_.empty() || size < unit) {
                // A header or record cut by the end of a piece.
                const std::size_t take = std::min(unit - carry_.size(), size);
                carry_.insert(carry_.end(), piece, piece + take);
                piece += take;
                size -= take;
                if (carry_.size() == unit) {
                    Whole(carry_.data(), unit);
                    carry_.clear();
                }
                continue;
            }
            const std::size_t whole = headerRead_ ? size - size % kRecordSize : kHeaderSize;
            Whole(piece, whole);
            piece += whole;
            size -= whole;
        }
    }

    Summary Finish() {
        if (!headerRead_) {
            // Empty, or a header cut short (one torn write).
            summary_.headerDamaged = true;
            summary_.dropped = carry_.empty() ? 0 : 1;
        } else if (!carry_.empty() && !summary_.stopped) {
            ++summary_.dropped;  // the torn last record
        }
        store_.Finish();
        summary_.samples = foreign_ ? 0 : store_.SampleCount();
        if (summary_.samples > 0) {
            summary_.firstStamp = store_.TimeStamps()[0];
            summary_.lastStamp = store_.TimeStamps()[summary_.samples - 1];
        }
        return summary_;
    }

private:
    // Records checked at a time: 192 KB, well inside the cache.
    static constexpr std::size_t kBlock = 2048;

    bool Damaged(std::size_t index) {
        if (checked_) {
            const auto& damaged = checked_->damagedRecords;
            if (nextDamaged_ == damaged.end() || *nextDamaged_ != index) return false;
            ++nextDamaged_;
            return true;
        }
        if (nextFailed_ == failed_.size() || failed_[nextFailed_] != index) return false;
        ++nextFailed_;
        return true;
    }

    // The header (while none was read), or whole records.
    void Whole(const std::uint8_t* bytes, std::size_t size) {
        if (!headerRead_) {
            headerRead_ = true;
            summary_.version = HeaderVersion(bytes);
            if (summary_.version != 0)
                summary_.recordSize = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
            summary_.header = OfThisFormat(bytes);
            summary_.headerDamaged = summary_.version == 0;
            foreign_ = !summary_.header && !summary_.headerDamaged;
            return;
        }
        for (std::size_t done = 0; done < size && !summary_.stopped;) {
            const std::size_t count = std::min(kBlock, (size - done) / kRecordSize);
            ApplyBlock(bytes + done, count);
            done += count * kRecordSize;
        }
    }

    void ApplyBlock(const std::uint8_t* records, std::size_t count) {
        if (!checked_) {
            failed_.clear();
            nextFailed_ = 0;
            AddFailedSums(records, count, index_, failed_);
        }
        std::size_t i = 0;
        for (; i < count && !summary_.stopped; ++i) {
            const std::size_t index = index_ + i;
            const std::uint8_t* bytes = records + i * kRecordSize;
            if (Damaged(index) || !DecodeInto(bytes, false, false, record_)) {
                if (summary_.damagedRecords.size() < kListedDamaged)
                    summary_.damagedRecords.push_back(index);
                Dropped();
            } else if (Apply(record_, bytes, store_)) {
                ++summary_.records;
                if (record_.kind == RecordKind::Humidity) {
                    summary_.humidity = record_.humidity;
                    RecordChange(summary_.humidityHistory, store_.SampleCount(), record_.humidity);
                } else if (record_.kind == RecordKind::Reset ||
                           record_.kind == RecordKind::Content) {
                    // A store started again takes the parameters in force
                    // from its first slot; the earlier store's changes went
                    // with it.
                    summary_.humidityHistory.clear();
                    if (summary_.humidity)
                        RecordChange(summary_.humidityHistory, 0, *summary_.humidity);
                }
                damagedRun_ = 0;
            } else {
                Dropped();
            }
        }
        index_ += i;
    }

    void Dropped() {
        ++summary_.dropped;
        summary_.stopped = ++damagedRun_ >= kDamagedRun;
    }

    Store& store_;
    const Summary* checked_;
    std::vector<std::size_t>::const_iterator nextDamaged_;
    std::vector<std::size_t> failed_;  // of the block being applied
    std::size_t nextFailed_ = 0;
    Summary summary_;
    Record record_;
    std::vector<std::uint8_t> carry_;  // the start of a header or record cut by a piece's end
    std::size_t index_ = 0;            // the next record's number
    std::size_t damagedRun_ = 0;       // records dropped since the last good one
    bool headerRead_ = false;          // the first kHeaderSize bytes have come
    bool foreign_ = false;             // a whole header of another format: nothing to read
};

}  // namespace

// What a Replayer works with: a store and the replay into it.
struct Replayer::State {
    virtual ~State() = default;
    virtual void Add(const std::uint8_t* piece, std::size_t size) = 0;
    virtual bool Done() const = 0;
    virtual Summary Finish() = 0;
};

namespace {

template <typename Store>
struct StateOf : Replayer::State {
    template <typename... StoreArguments>
    StateOf(const Summary* checked, StoreArguments&... arguments)
        : store(arguments...), replayer(store, checked) {}
    void Add(const std::uint8_t* piece, std::size_t size) override { replayer.Add(piece, size); }
    bool Done() const override { return replayer.Done(); }
    Summary Finish() override { return replayer.Finish(); }

    Store store;
    ReplayerOf<Store> replayer;
};

}  // namespace

Replayer::Replayer() : state_(std::make_unique<StateOf<StampStore>>(nullptr)) {}

Replayer::Replayer(CTarvikDoc& doc, const Summary* checked)
    : state_(std::make_unique<StateOf<DocStore>>(checked, doc)) {}

Replayer::~Replayer() = default;

void Replayer::Add(const std::uint8_t* piece, std::size_t size) {
    state_->Add(piece, size);
}

bool Replayer::Done() const {
    return state_->Done();
}

Summary Replayer::Finish() {
    return state_->Finish();
}

Summary Replay(const std::uint8_t* bytes, std::size_t size, CTarvikDoc& doc,
               const Summary* checked) {
    Replayer replayer(doc, checked);
    replayer.Add(bytes, size);
    return replayer.Finish();
}

Summary Summarize(const std::uint8_t* bytes, std::size_t size) {
    Replayer summarizer;
    summarizer.Add(bytes, size);
    return summarizer.Finish();
}

}  // namespace journal_format
