#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
};

struct Record {
    RecordKind kind = RecordKind::Sample;
    std::uint16_t presentMask = 0;
    std::int32_t slot = 0;
    std::int32_t stamp = 0;
    CTarvikDoc::ChannelValues temperatures{};
};

std::array<std::uint8_t, kHeaderSize> EncodeHeader();
// Writes kRecordSize bytes at out.
void EncodeRecord(const Record& record, std::uint8_t* out);
// The record in kRecordSize bytes; nothing when its sum or kind is wrong.
std::optional<Record> DecodeRecord(const std::uint8_t* in);
// CRC-32C, the sum of the header and of each record.
std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t size);
// The same sum without the processor's instruction (what other machines use).
std::uint32_t ChecksumByTable(const std::uint8_t* bytes, std::size_t size);

// What a journal holds, as its records left the store.
struct Summary {
    bool header = false;          // the header was whole and of this format
    bool headerDamaged = false;   // no whole header of any version (an empty file too)
    std::uint16_t version = 0;    // the version a whole header names
    int records = 0;              // valid records replayed
    int dropped = 0;              // damaged records, a torn last one included
    int samples = 0;              // the store's sample count after the last record
    std::int32_t firstStamp = 0;  // time stamps of the first and the last sample
    std::int32_t lastStamp = 0;
    std::vector<std::size_t> damagedRecords;  // numbers of the records whose sum failed
};

// Rebuilds the store from a journal's bytes: the store is cleared first (a
// journal starts with the empty store of a starting program), then every
// valid record is applied in order. Humidities are not part of the journal:
// every humidity is left without a value.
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
    Summary Finish();                                       // after its last piece

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace journal_format
