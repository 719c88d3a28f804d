#include "journalformat.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace journal_format {
namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'L', 'V', 'J'};
constexpr std::size_t kHeaderSumAt = 12;
constexpr std::size_t kRecordSumAt = kRecordSize - 4;
constexpr std::uint16_t kAllChannels = 0x3FF;

template <typename T>
void PutLittle(std::uint8_t* out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T>
T GetLittle(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return static_cast<T>(value);
}

std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(size)));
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

template <typename Store>
Summary ReplayInto(const std::uint8_t* bytes, std::size_t size, Store& store) {
    Summary summary;
    store.Clear();
    if (!HeaderValid(bytes, size)) {
        // A header cut short is one torn write; a foreign file has nothing.
        summary.dropped = size > 0 && size < kHeaderSize ? 1 : 0;
        return summary;
    }
    summary.header = true;
    std::size_t at = kHeaderSize;
    for (; at + kRecordSize <= size; at += kRecordSize) {
        const std::optional<Record> record = DecodeRecord(bytes + at);
        if (record && Apply(*record, store))
            ++summary.records;
        else
            ++summary.dropped;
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
    if (GetLittle<std::uint32_t>(in + kRecordSumAt) != Crc(in, kRecordSumAt)) return std::nullopt;
    if (in[0] < static_cast<std::uint8_t>(RecordKind::Sample) ||
        in[0] > static_cast<std::uint8_t>(RecordKind::ContentSlot))
        return std::nullopt;
    Record record;
    record.kind = static_cast<RecordKind>(in[0]);
    record.presentMask = GetLittle<std::uint16_t>(in + 2);
    record.slot = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + 4));
    record.stamp = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + 8));
    for (std::size_t k = 0; k < record.temperatures.size(); ++k)
        record.temperatures[k] = std::bit_cast<double>(GetLittle<std::uint64_t>(in + 12 + 8 * k));
    return record;
}

Summary Replay(const std::uint8_t* bytes, std::size_t size, CTarvikDoc& doc) {
    return ReplayInto(bytes, size, doc);
}

Summary Summarize(const std::uint8_t* bytes, std::size_t size) {
    StampStore store;
    return ReplayInto(bytes, size, store);
}

}  // namespace journal_format
