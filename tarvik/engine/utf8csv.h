#pragma once

#include <cstdint>
#include <string>

#include "fileresult.h"
#include "psychrometry.h"
#include "tarvikdoc.h"

// A plain CSV of the stored samples for today's tools (LibreOffice, pandas,
// R read it as numbers without any option): UTF-8, comma separators, decimal
// points, one header line
//   time,channel1,channel1_humidity,channel1_dew_point,channel3,…
// then one line per sample: the local time in ISO 8601 with its offset
// ("2026-12-16T09:05:03+03:00"), then for each channel of the mask its
// temperature and, with a wet channel, its relative humidity (%) and dew
// point (°C), four decimals; an empty field where there is no value. Lines
// end in CR LF as RFC 4180 has it.
namespace utf8_csv {

struct Columns {
    std::uint32_t channelMask = 0;  // bit k: channel k has columns
    bool withHumidity = false;      // humidity and dew point columns too
};

// Channels that hold at least one reading among the stored samples.
std::uint32_t StoredChannelMask(const CTarvikDoc& doc);

std::string Build(const CTarvikDoc& doc, const Columns& columns);

// Replaces path atomically with Build's text (see ReplaceFileAtomically).
FileResult Export(const std::string& path, const CTarvikDoc& doc, const Columns& columns);

}  // namespace utf8_csv
