#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "seriesstatistics.h"

// What `klv7306 stats` prints: the figures of each channel asked for over
// the samples of a time range, as an aligned table, CSV or one JSON object.
namespace stats_output {

enum class Format { Text, Csv, Json };

struct ChannelRow {
    int channel = 1;  // 1..10
    SeriesFigures temperature;
    std::optional<SeriesFigures> humidity;  // with --wet
};

struct Report {
    std::string file;
    std::optional<std::int32_t> from;  // stamps of the first and last sample; none: no samples
    std::optional<std::int32_t> to;
    std::vector<ChannelRow> rows;
};

void Write(std::ostream& out, const Report& report, Format format);

}  // namespace stats_output
