#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// InfluxDB line protocol, the text Telegraf's inputs.execd reads from a
// program's standard output:
//   measurement,tag1=v1,tag2=v2 field1=1.5,field2=-3 1765800000000000000
// Tags are written sorted by key; commas, equals signs and spaces in tag
// keys, tag values and field keys are escaped with a backslash, commas and
// spaces in the measurement. Field values are floats written with a decimal
// point in plain notation, or integers with the protocol's "i" after them
// ("alarm=-1i"); the time is UTC epoch nanoseconds.
namespace line_protocol {

struct Point {
    std::string measurement;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::pair<std::string, double>> fields;  // NaN and infinities are left out
    std::int64_t timeNs = 0;
    std::vector<std::pair<std::string, std::int64_t>> integers;  // written after the floats
};

// The line without its line feed; nothing when it has no integer field and
// no float field with a finite value (the protocol has no line without a
// field).
std::optional<std::string> Format(const Point& point);

// The shortest plain decimal text that reads back as the value; a value that
// is exactly a single-precision number (every reading of the instrument) is
// written as the shortest text of that single, so 21.3f gives "21.3".
std::string FloatText(double value);

std::string EscapeMeasurement(std::string_view text);
std::string EscapeKeyOrTagValue(std::string_view text);

// Why a name cannot be a tag value (empty, control characters, or a
// backslash, which the protocol cannot carry unambiguously); empty if it can.
std::string TagValueProblem(std::string_view text);

}  // namespace line_protocol
