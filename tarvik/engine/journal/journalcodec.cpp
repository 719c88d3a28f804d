#include "journalcodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "byteorder.h"
#include "crc32c.h"

namespace journal_format {
namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'L', 'V', 'J'};
constexpr std::size_t kHeaderSumAt = 12;
constexpr std::size_t kRecordSumAt = kRecordSize - 4;
constexpr std::size_t kPayloadAt = 12;  // temperatures, or the humidity parameters

void PutHumidity(const HumidityParameters& humidity, std::uint8_t* out) {
    PutLittle(out + kPayloadAt, static_cast<std::uint32_t>(humidity.wetChannel));
    PutLittle(out + kPayloadAt + 4, std::bit_cast<std::uint32_t>(humidity.coefficient));
    PutLittle(out + kPayloadAt + 8, std::bit_cast<std::uint32_t>(humidity.pressure));
    out[kPayloadAt + 12] = humidity.iceBulb ? 1 : 0;  // zero in older journals: off
}

HumidityParameters GetHumidity(const std::uint8_t* in) {
    HumidityParameters humidity;
    humidity.wetChannel = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + kPayloadAt));
    humidity.coefficient = std::bit_cast<float>(GetLittle<std::uint32_t>(in + kPayloadAt + 4));
    humidity.pressure = std::bit_cast<float>(GetLittle<std::uint32_t>(in + kPayloadAt + 8));
    humidity.iceBulb = in[kPayloadAt + 12] != 0;
    return humidity;
}

}  // namespace

std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t size) {
    return crc32c::Sum(bytes, size);
}

std::uint32_t ChecksumByTable(const std::uint8_t* bytes, std::size_t size) {
    return crc32c::SumByTable(bytes, size);
}

void AddFailedSums(const std::uint8_t* records, std::size_t count, std::size_t first,
                   std::vector<std::size_t>& failed) {
    std::size_t i = 0;
    // Four records at a time, so the sums' chains run side by side.
    for (; i + 4 <= count; i += 4) {
        const std::uint8_t* four = records + i * kRecordSize;
        std::uint32_t sums[4];
        crc32c::SumFour(four, kRecordSize, kRecordSumAt, sums);
        for (std::size_t j = 0; j < 4; ++j)
            if (sums[j] != GetLittle<std::uint32_t>(four + j * kRecordSize + kRecordSumAt))
                failed.push_back(first + i + j);
    }
    for (; i < count; ++i) {
        const std::uint8_t* record = records + i * kRecordSize;
        if (GetLittle<std::uint32_t>(record + kRecordSumAt) != Checksum(record, kRecordSumAt))
            failed.push_back(first + i);
    }
}

std::uint16_t HeaderVersion(const std::uint8_t* header) {
    if (!std::equal(kMagic, kMagic + 4, header) ||
        GetLittle<std::uint32_t>(header + kHeaderSumAt) != Checksum(header, kHeaderSumAt))
        return 0;
    return GetLittle<std::uint16_t>(header + 4);
}

bool OfThisFormat(const std::uint8_t* header) {
    return HeaderVersion(header) == kVersion && GetLittle<std::uint16_t>(header + 6) == kRecordSize;
}

void ReadTemperatures(const std::uint8_t* in, CTarvikDoc::ChannelValues& out) {
    if constexpr (std::endian::native == std::endian::little &&
                  std::is_same_v<CTarvikDoc::ChannelValues::value_type, double>) {
        std::memcpy(out.data(), in + kPayloadAt, sizeof out);
    } else {
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = std::bit_cast<double>(GetLittle<std::uint64_t>(in + kPayloadAt + 8 * k));
    }
}

bool DecodeInto(const std::uint8_t* in, bool values, bool checkSum, Record& record) {
    if (checkSum && GetLittle<std::uint32_t>(in + kRecordSumAt) != Checksum(in, kRecordSumAt))
        return false;
    if (in[0] < static_cast<std::uint8_t>(RecordKind::Sample) ||
        in[0] > static_cast<std::uint8_t>(RecordKind::Held))
        return false;
    record.kind = static_cast<RecordKind>(in[0]);
    record.presentMask = GetLittle<std::uint16_t>(in + 2);
    record.slot = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + 4));
    record.stamp = static_cast<std::int32_t>(GetLittle<std::uint32_t>(in + 8));
    if (record.kind == RecordKind::Humidity) {
        record.humidity = GetHumidity(in);
        return record.humidity.Usable();
    }
    if (values) ReadTemperatures(in, record.temperatures);
    return true;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader() {
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy(kMagic, kMagic + 4, header.begin());
    PutLittle(header.data() + 4, kVersion);
    PutLittle(header.data() + 6, static_cast<std::uint16_t>(kRecordSize));
    PutLittle(header.data() + kHeaderSumAt, Checksum(header.data(), kHeaderSumAt));
    return header;
}

void EncodeRecord(const Record& record, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(record.kind);
    out[1] = 0;
    PutLittle(out + 2, record.presentMask);
    PutLittle(out + 4, static_cast<std::uint32_t>(record.slot));
    PutLittle(out + 8, static_cast<std::uint32_t>(record.stamp));
    if (record.kind == RecordKind::Humidity) {
        std::fill(out + kPayloadAt, out + kRecordSumAt, std::uint8_t{0});
        PutHumidity(record.humidity, out);
    } else if (record.kind == RecordKind::Held) {
        std::fill(out + kPayloadAt, out + kRecordSumAt, std::uint8_t{0});
    } else {
        for (std::size_t k = 0; k < record.temperatures.size(); ++k)
            PutLittle(out + kPayloadAt + 8 * k,
                      std::bit_cast<std::uint64_t>(record.temperatures[k]));
    }
    PutLittle(out + kRecordSumAt, Checksum(out, kRecordSumAt));
}

std::optional<Record> DecodeRecord(const std::uint8_t* in) {
    Record record;
    if (!DecodeInto(in, true, true, record)) return std::nullopt;
    return record;
}

}  // namespace journal_format
