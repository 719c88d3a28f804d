#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// A small reader of InfluxDB line protocol written from the protocol's
// rules, independent of the tool's writer: backslash escapes in the
// measurement (comma, space), tag keys, tag values and field keys (comma,
// equals, space); float fields and integer fields ("-1i"); a time stamp in
// nanoseconds.
struct ParsedLine {
    std::string measurement;
    std::map<std::string, std::string> tags;
    std::map<std::string, double> fields;
    std::map<std::string, std::int64_t> integers;
    std::int64_t timeNs = 0;
    std::string tagOrder;  // keys as they stood, joined by commas
};

std::optional<ParsedLine> ParseLine(const std::string& line);
