#include "journalformat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <nmmintrin.h>
#endif

#include "channels.h"

namespace journal_format {
namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'L', 'V', 'J'};
constexpr std::size_t kHeaderSumAt = 12;
constexpr std::size_t kRecordSumAt = kRecordSize - 4;
constexpr auto kAllChannels = static_cast<std::uint16_t>(kAllChannelsMask);

template <typename T>
void PutLittle(std::uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof value);
    if constexpr (std::endian::native != std::endian::little) std::reverse(out, out + sizeof value);
}

template <typename T>
T GetLittle(const std::uint8_t* in) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, in, sizeof bytes);
    if constexpr (std::endian::native != std::endian::little)
        std::reverse(bytes, bytes + sizeof bytes);
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78): the SSE 4.2
// instruction computes it eight bytes at a time, fast enough to check a
// day's journal in about a millisecond; a table serves other processors.
}  // namespace

std::uint32_t ChecksumByTable(const std::uint8_t* bytes, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (c & 1 ? 0x82F63B78u : 0);
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = ~0u;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t CrcByInstruction(const std::uint8_t* bytes,
                                                                 std::size_t size) {
    std::uint64_t crc = ~0u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        crc = _mm_crc32_u64(crc, word);
    }
    auto crc32 = static_cast<std::uint32_t>(crc);
    for (; i < size; ++i) crc32 = _mm_crc32_u8(crc32, bytes[i]);
    return ~crc32;
}
#endif

#if defined(__x86_64__)
const bool kHasInstruction = __builtin_cpu_supports("sse4.2");

// The sums of four records at once: four independent chains keep the
// instruction's pipeline full. Adds the numbers of the records whose stored
// sum differs; returns how many records it checked (a multiple of four).
__attribute__((target("sse4.2"))) std::size_t CheckFourAtATime(const std::uint8_t* records,
                                                               std::size_t count,
                                                               std::vector<std::size_t>& failed) {
    constexpr std::size_t kWords = kRecordSumAt / 8;  // 11, then 4 bytes
    const auto word = [](const std::uint8_t* at) { return GetLittle<std::uint64_t>(at); };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::uint8_t* r0 = records + i * kRecordSize;
        const std::uint8_t* r1 = r0 + kRecordSize;
        const std::uint8_t* r2 = r1 + kRecordSize;
        const std::uint8_t* r3 = r2 + kRecordSize;
        // Four named chains, so that they stay in registers.
        std::uint64_t c0 = ~0u, c1 = ~0u, c2 = ~0u, c3 = ~0u;
        for (std::size_t at = 0; at < 8 * kWords; at += 8) {
            c0 = _mm_crc32_u64(c0, word(r0 + at));
            c1 = _mm_crc32_u64(c1, word(r1 + at));
            c2 = _mm_crc32_u64(c2, word(r2 + at));
            c3 = _mm_crc32_u64(c3, word(r3 + at));
        }
        const std::uint64_t chains[4] = {c0, c1, c2, c3};
        for (std::size_t j = 0; j < 4; ++j) {
            const std::uint8_t* record = r0 + j * kRecordSize;
            const std::uint32_t sum = ~_mm_crc32_u32(static_cast<std::uint32_t>(chains[j]),
                                                     GetLittle<std::uint32_t>(record + 8 * kWords));
            if (sum != GetLittle<std::uint32_t>(record + kRecordSumAt)) failed.push_back(i + j);
        }
    }
    return i;
}
#endif

std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size) {
#if defined(__x86_64__)
    if (kHasInstruction) return CrcByInstruction(bytes, size);
#endif
    return ChecksumByTable(bytes, size);
}

// Adds to failed the numbers (from first on) of the records among count
// whose stored sum is wrong.
void AddFailedSums(const std::uint8_t* records, std::size_t count, std::size_t first,
                   std::vector<std::size_t>& failed) {
    const std::size_t from = failed.size();
    std::size_t i = 0;
#if defined(__x86_64__)
    if (kHasInstruction) i = CheckFourAtATime(records, count, failed);
#endif
    for (; i < count; ++i) {
        const std::uint8_t* record = records + i * kRecordSize;
        if (GetLittle<std::uint32_t>(record + kRecordSumAt) != Crc(record, kRecordSumAt))
            failed.push_back(i);
    }
    for (std::size_t k = from; k < failed.size(); ++k) failed[k] += first;
}

// The header's version when its magic and sum are whole, else 0.
std::uint16_t HeaderVersion(const std::uint8_t* bytes) {
    if (!std::equal(kMagic, kMagic + 4, bytes) ||
        GetLittle<std::uint32_t>(bytes + kHeaderSumAt) != Crc(bytes, kHeaderSumAt))
        return 0;
    return GetLittle<std::uint16_t>(bytes + 4);
}

bool OfThisFormat(const std::uint8_t* bytes) {
    return HeaderVersion(bytes) == kVersion && GetLittle<std::uint16_t>(bytes + 6) == kRecordSize;
}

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

// The ten temperatures of the record at in.
void ReadTemperatures(const std::uint8_t* in, CTarvikDoc::ChannelValues& out) {
    constexpr std::size_t kAt = 12;
    if constexpr (std::endian::native == std::endian::little &&
                  std::is_same_v<CTarvikDoc::ChannelValues::value_type, double>) {
        std::memcpy(out.data(), in + kAt, sizeof out);
    } else {
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = std::bit_cast<double>(GetLittle<std::uint64_t>(in + kAt + 8 * k));
    }
}

// The record in kRecordSize bytes, its temperatures only when values is
// set; false when its sum (unless known good) or kind is wrong.
bool DecodeInto(const std::uint8_t* in, bool values, bool checkSum, Record& record) {
    if (checkSum && GetLittle<std::uint32_t>(in + kRecordSumAt) != Crc(in, kRecordSumAt))
        return false;
    if (in[0] < static_cast<std::uint8_t>(RecordKind::Sample) ||
        in[0] > static_cast<std::uint8_t>(RecordKind::ContentSlot))
        return false;
    record.kind = static_cast<RecordKind>(in[0]);
    record.presentMask = GetLittle<std::uint16_t>(in + 2);
    record.slot = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + 4));
    record.stamp = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + 8));
    if (values) ReadTemperatures(in, record.temperatures);
    return true;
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
    void SetSampleCount(int count) { count_ = std::clamp(count, 0, CTarvikDoc::kLastSlot); }
    void Finish() {
        const auto at = [](int slot) { return static_cast<std::size_t>(slot); };
        const int kept = CloseGaps(
            count_, [&](int i) { return stored_[at(i)] != 0; },
            [&](int from, int to) { stamps_[at(to)] = stamps_[at(from)]; });
        stamps_[at(kept)] = stamps_[at(count_)];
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
        : doc_(doc), stamps_(doc.TimeStamps()), written_(CTarvikDoc::kSlots, 0) {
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
    void SetSampleCount(int count) { count_ = count; }
    void Finish() {
        Flush();
        EndStreaming();  // the streamed values are seen before the store is used
        for (std::size_t i = 0; i < written_.size(); ++i) {
            const unsigned missing = ~written_[i] & kAllChannels;
            if (missing == 0) continue;
            for (std::size_t k = 0; k < series_.size(); ++k)
                if (missing & (1u << k)) series_[k][i] = CTarvikDoc::kNoValue;
        }
        CloseGapsOfDroppedRecords();
        doc_.ClearHumidities();  // not part of the journal
        doc_.SetSampleCount(count_);
    }
    int SampleCount() const { return doc_.SampleCount(); }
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
            });
        if (kept == count_) return;
        stamps_[kept] = stamps_[count_];
        for (int i = kept; i < count_; ++i)
            for (double* series : series_) series[i] = CTarvikDoc::kNoValue;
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
            store.SetSampleCount(r.slot + 1);  // a full store keeps its count at the last slot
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
            return true;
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
        if (checked_) nextDamaged_ = checked_->damagedRecords.begin();
    }

    // The next size bytes of the journal.
    void Add(const std::uint8_t* piece, std::size_t size) {
        while (size > 0 && !foreign_) {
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
        } else if (!carry_.empty()) {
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
            summary_.header = OfThisFormat(bytes);
            summary_.headerDamaged = summary_.version == 0;
            foreign_ = !summary_.header && !summary_.headerDamaged;
            return;
        }
        for (std::size_t done = 0; done < size;) {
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
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t index = index_ + i;
            const std::uint8_t* bytes = records + i * kRecordSize;
            if (Damaged(index) || !DecodeInto(bytes, false, false, record_)) {
                summary_.damagedRecords.push_back(index);
                ++summary_.dropped;
            } else if (Apply(record_, bytes, store_)) {
                ++summary_.records;
            } else {
                ++summary_.dropped;
            }
        }
        index_ += count;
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
    bool headerRead_ = false;          // the first kHeaderSize bytes have come
    bool foreign_ = false;             // a whole header of another format: nothing to read
};

}  // namespace

std::array<std::uint8_t, kHeaderSize> EncodeHeader() {
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy(kMagic, kMagic + 4, header.begin());
    PutLittle(header.data() + 4, kVersion);
    PutLittle(header.data() + 6, static_cast<std::uint16_t>(kRecordSize));
    PutLittle(header.data() + kHeaderSumAt, Crc(header.data(), kHeaderSumAt));
    return header;
}

void EncodeRecord(const Record& record, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(record.kind);
    out[1] = 0;
    PutLittle(out + 2, record.presentMask);
    PutLittle(out + 4, static_cast<std::uint32_t>(record.slot));
    PutLittle(out + 8, static_cast<std::uint32_t>(record.stamp));
    for (std::size_t k = 0; k < record.temperatures.size(); ++k)
        PutLittle(out + 12 + 8 * k, std::bit_cast<std::uint64_t>(record.temperatures[k]));
    PutLittle(out + kRecordSumAt, Crc(out, kRecordSumAt));
}

std::optional<Record> DecodeRecord(const std::uint8_t* in) {
    Record record;
    if (!DecodeInto(in, true, true, record)) return std::nullopt;
    return record;
}

std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t size) {
    return Crc(bytes, size);
}

// What a Replayer works with: a store and the replay into it.
struct Replayer::State {
    virtual ~State() = default;
    virtual void Add(const std::uint8_t* piece, std::size_t size) = 0;
    virtual Summary Finish() = 0;
};

namespace {

template <typename Store>
struct StateOf : Replayer::State {
    template <typename... StoreArguments>
    StateOf(const Summary* checked, StoreArguments&... arguments)
        : store(arguments...), replayer(store, checked) {}
    void Add(const std::uint8_t* piece, std::size_t size) override { replayer.Add(piece, size); }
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
