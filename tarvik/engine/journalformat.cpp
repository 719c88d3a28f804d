#include "journalformat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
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
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::uint8_t* r = records + i * kRecordSize;
        std::uint64_t crc[4] = {~0u, ~0u, ~0u, ~0u};
        for (std::size_t w = 0; w < kWords; ++w)
            for (std::size_t j = 0; j < 4; ++j)
                crc[j] =
                    _mm_crc32_u64(crc[j], GetLittle<std::uint64_t>(r + j * kRecordSize + 8 * w));
        for (std::size_t j = 0; j < 4; ++j) {
            const std::uint8_t* record = r + j * kRecordSize;
            const std::uint32_t sum = ~_mm_crc32_u32(static_cast<std::uint32_t>(crc[j]),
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

// The numbers of the records among count whose stored sum is wrong.
std::vector<std::size_t> FailedSums(const std::uint8_t* records, std::size_t count) {
    std::vector<std::size_t> failed;
    std::size_t i = 0;
#if defined(__x86_64__)
    if (kHasInstruction) i = CheckFourAtATime(records, count, failed);
#endif
    for (; i < count; ++i) {
        const std::uint8_t* record = records + i * kRecordSize;
        if (GetLittle<std::uint32_t>(record + kRecordSumAt) != Crc(record, kRecordSumAt))
            failed.push_back(i);
    }
    return failed;
}

bool HeaderValid(const std::uint8_t* bytes, std::size_t size) {
    return size >= kHeaderSize && std::equal(kMagic, kMagic + 4, bytes) &&
           GetLittle<std::uint16_t>(bytes + 4) == kVersion &&
           GetLittle<std::uint16_t>(bytes + 6) == kRecordSize &&
           GetLittle<std::uint32_t>(bytes + kHeaderSumAt) == Crc(bytes, kHeaderSumAt);
}

bool InStore(std::int32_t slot) {
    return slot >= 0 && slot <= CTarvikDoc::kLastSlot;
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
    if (values)
        for (std::size_t k = 0; k < record.temperatures.size(); ++k)
            record.temperatures[k] =
                std::bit_cast<double>(GetLittle<std::uint64_t>(in + 12 + 8 * k));
    return true;
}

// Only what a summary needs of the store: the stamps and the count.
class StampStore {
public:
    StampStore() : stamps_(CTarvikDoc::kSlots, 0) {}
    void Clear() { count_ = 0; }
    void StoreTemperatures(int, std::uint16_t, const CTarvikDoc::ChannelValues&) {}
    void SetTimeStamp(int slot, std::int32_t stamp) {
        stamps_[static_cast<std::size_t>(slot)] = stamp;
    }
    void SetSampleCount(int count) { count_ = std::clamp(count, 0, CTarvikDoc::kLastSlot); }
    int SampleCount() const { return count_; }
    const std::int32_t* TimeStamps() const { return stamps_.data(); }

private:
    std::vector<std::int32_t> stamps_;
    int count_ = 0;
};

// Applies one record as the store took it; false for a record that makes no
// sense (a slot outside the store), which is then counted as dropped.
template <typename Store>
bool Apply(const Record& r, Store& store) {
    switch (r.kind) {
        case RecordKind::Sample:
            if (!InStore(r.slot)) return false;
            store.StoreTemperatures(r.slot, r.presentMask, r.temperatures);
            store.SetTimeStamp(r.slot, r.stamp);
            store.SetSampleCount(r.slot + 1);  // a full store keeps its count at the last slot
            return true;
        case RecordKind::Reset:
            store.Clear();
            return true;
        case RecordKind::Content:
            if (!InStore(r.slot)) return false;
            store.SetSampleCount(r.slot);
            store.SetTimeStamp(r.slot, r.stamp);
            return true;
        case RecordKind::ContentSlot:
            if (!InStore(r.slot)) return false;
            store.StoreTemperatures(r.slot, kAllChannels, r.temperatures);
            store.SetTimeStamp(r.slot, r.stamp);
            return true;
    }
    return false;
}

// checked: the summary of the same bytes, whose sums need no second look.
template <typename Store>
Summary ReplayInto(const std::uint8_t* bytes, std::size_t size, Store& store,
                   const Summary* checked) {
    Summary summary;
    store.Clear();
    if (!HeaderValid(bytes, size)) {
        // A header cut short is one torn write; a foreign file has nothing.
        summary.dropped = size > 0 && size < kHeaderSize ? 1 : 0;
        return summary;
    }
    summary.header = true;
    std::size_t at = kHeaderSize;
    Record record;
    const std::vector<std::size_t> failedSums =
        checked ? std::vector<std::size_t>() : FailedSums(bytes + at, (size - at) / kRecordSize);
    const std::vector<std::size_t>& damaged = checked ? checked->damagedRecords : failedSums;
    auto nextDamaged = damaged.begin();
    for (std::size_t index = 0; at + kRecordSize <= size; at += kRecordSize, ++index) {
        if (nextDamaged != damaged.end() && *nextDamaged == index) {
            ++nextDamaged;
            summary.damagedRecords.push_back(index);
            ++summary.dropped;
            continue;
        }
        // A summary needs no temperatures: only the kind, slot and stamp are
        // read then. The sums are checked above, four records at a time.
        constexpr bool kValues = std::is_same_v<Store, CTarvikDoc>;
        if (!DecodeInto(bytes + at, kValues, false, record)) {
            summary.damagedRecords.push_back(index);
            ++summary.dropped;
        } else if (Apply(record, store)) {
            ++summary.records;
        } else {
            ++summary.dropped;
        }
    }
    if (at < size) ++summary.dropped;  // the torn last record
    summary.samples = store.SampleCount();
    if (summary.samples > 0) {
        summary.firstStamp = store.TimeStamps()[0];
        summary.lastStamp = store.TimeStamps()[summary.samples - 1];
    }
    return summary;
}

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

Summary Replay(const std::uint8_t* bytes, std::size_t size, CTarvikDoc& doc,
               const Summary* checked) {
    return ReplayInto(bytes, size, doc, checked);
}

Summary Summarize(const std::uint8_t* bytes, std::size_t size) {
    StampStore store;
    return ReplayInto(bytes, size, store, nullptr);
}

}  // namespace journal_format
