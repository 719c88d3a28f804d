#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "humidityparameters.h"
#include "tarvikdoc.h"

// The capture journal's bytes. Little-endian throughout.
//
// Header, 16 bytes:
//   0   "KLVJ"
//   4   u16  format version (1)
//   6   u16  record size (96)
//   8   u32  0, reserved
//   12  u32  CRC-32C of bytes 0..11
// then fixed-size records of 96 bytes:
//   0   u8   kind (below)
//   1   u8   0
//   2   u16  present-channel mask (Sample); 0x3FF otherwise
//   4   i32  slot (Sample, ContentSlot) or sample count (Content)
//   8   i32  time stamp of that slot (Content: the stamp at the count)
//   12  10 x f64  temperatures, channel 1 first
//   92  u32  CRC-32C of bytes 0..91
// except the Humidity record, whose bytes 12..91 hold the humidity
// parameters in force from there on (the last one counts):
//   12  i32  wet channel index 0..9
//   16  f32  psychrometric coefficient
//   20  f32  atmospheric pressure, hPa
//   24  68 bytes, zero: room for later parameters, each of which must read
//       as its default from zero bytes (older journals have them zero)
// A journal without a Humidity record (written before there was one) is
// restored with the parameters in force where it is read.
// A Held record follows the Sample or ContentSlot record of a slot where
// some channels hold a refused reading's previous value: bytes 2..3 name
// them, 4 the slot; its other bytes are zero. A journal without such
// records holds no held values.
// A record whose sum does not match (a torn last write, a damaged sector) is
// dropped on its own; the records around it still count, and the slot it
// would have filled leaves no sample behind (the later ones move up). A
// header that is not whole (a damaged sector, a file cut or empty) does not
// hide the records behind it: they sit where the format puts them and are
// each read by their own sum. A whole header of another version is another
// format: nothing of it is read.
namespace journal_format {

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kRecordSize = 96;
inline constexpr std::uint16_t kVersion = 1;

enum class RecordKind : std::uint8_t {
    Sample = 1,       // one stored sample: the present channels, the stamp
    Reset = 2,        // the store was cleared
    Content = 3,      // the store's content is replaced: its new sample count
    ContentSlot = 4,  // one slot of the replaced content, all ten channels
    Humidity = 5,     // the humidity parameters in force; the store is not touched
    Held = 6,         // the channels of a slot just recorded whose values are held
};

// A Humidity record's mask with this bit names in its slot the first slot
// its parameters hold for (a store's content written again, with each
// sample's own); without it they hold from the store's count then on.
inline constexpr std::uint16_t kHumiditySlotGiven = 0x8000;

struct Record {
    RecordKind kind = RecordKind::Sample;
    std::uint16_t presentMask = 0;
    std::int32_t slot = 0;
    std::int32_t stamp = 0;
    CTarvikDoc::ChannelValues temperatures{};
    HumidityParameters humidity;  // Humidity only
};

std::array<std::uint8_t, kHeaderSize> EncodeHeader();
// Writes kRecordSize bytes at out.
void EncodeRecord(const Record& record, std::uint8_t* out);
// The record in kRecordSize bytes; nothing when its sum or kind is wrong,
// or when a Humidity record's parameters are not usable.
std::optional<Record> DecodeRecord(const std::uint8_t* in);
// CRC-32C, the sum of the header and of each record.
std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t size);
// The same sum without the processor's instruction (what other machines use).
std::uint32_t ChecksumByTable(const std::uint8_t* bytes, std::size_t size);

// The pieces the replay reads a journal with, a block at a time.

// The version a header names when its magic and sum are whole, else 0.
std::uint16_t HeaderVersion(const std::uint8_t* header);
// A whole header of this version and record size.
bool OfThisFormat(const std::uint8_t* header);
// Adds to failed the numbers (from first on) of the records among count
// whose stored sum is wrong.
void AddFailedSums(const std::uint8_t* records, std::size_t count, std::size_t first,
                   std::vector<std::size_t>& failed);
// The record in kRecordSize bytes, its temperatures only when values is
// set (a Humidity record's parameters always); false when its sum (unless
// known good) or kind is wrong, or its humidity parameters are not usable.
bool DecodeInto(const std::uint8_t* in, bool values, bool checkSum, Record& record);
// The ten temperatures of the record at in.
void ReadTemperatures(const std::uint8_t* in, CTarvikDoc::ChannelValues& out);

}  // namespace journal_format
