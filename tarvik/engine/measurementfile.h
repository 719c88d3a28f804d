#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "clock.h"
#include "tarvikdoc.h"

// The measurement file (.kr). Little-endian, no padding, no trailer:
//   0       'K' 'R'
//   2       u32  channel mask, bit k = channel k + 1 stored (at most 0x3FF)
//   6       i32  n, the number of samples, 0..86399
//   10      n i32 time stamps, then 4n zero bytes (the block is 8n long)
//   10+8n   for each set mask bit, ascending: n doubles, that channel's
//           temperatures, samples 0..n-1 (-1000 = no reading)
// Humidities, display values and colours are not stored.
namespace measurement_file {

inline constexpr std::uint8_t kMagic[2] = {0x4B, 0x52};
inline constexpr std::size_t kHeaderSize = 10;

// The file's bytes for the doc's current sample count and the channels of
// mask (bits above 0x3FF are ignored).
std::vector<std::uint8_t> Serialize(const CTarvikDoc& doc, std::uint32_t mask);

// Writes the file, replacing an existing one atomically (see
// ReplaceFileAtomically for the failure texts). The store is not changed.
// The caller has already asked which channels to store: mask.
FileResult Save(const std::string& path, const CTarvikDoc& doc, std::uint32_t mask);

// Reads the file into the store. A path whose status cannot be read gives
// "Ошибка открытия файла. Возможно он используется другими приложениями"; a
// file that cannot be read (a folder too), "PATH: " and the system's text; a
// bad header, a file shorter than its header announces, or anything else
// but a regular file (a FIFO, a device), "Ошибка файла". In every failure the store is
// untouched. On success: time stamps 0..n-1, the stored channels' samples
// 0..n-1, the sample count n and time stamp n = clock.Now(); samples 0..n-1
// of the channels the file does not store, temperature and humidity, have
// no value (they never show another file's readings); nothing else. The
// file's channel mask goes to storedMask, if given.
FileResult Open(const std::string& path, CTarvikDoc& doc, const Clock& clock,
                std::uint32_t* storedMask = nullptr);

// Open() on bytes already in memory (the fuzz target's way in).
FileResult Load(const std::uint8_t* bytes, std::size_t size, CTarvikDoc& doc, const Clock& clock,
                std::uint32_t* storedMask = nullptr);

}  // namespace measurement_file
