#include "lineprotocol.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "utf8decode.h"

namespace line_protocol {

namespace {

std::string Escape(std::string_view text, std::string_view special) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string EscapeMeasurement(std::string_view text) {
    return Escape(text, ", ");
}

std::string EscapeKeyOrTagValue(std::string_view text) {
    return Escape(text, ",= ");
}

std::string TagValueProblem(std::string_view text) {
    if (text.empty()) return "must not be empty";
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "must not hold control characters";
        if (c == '\\') return "must not hold a backslash";
    }
    // Prometheus and MQTT take UTF-8 labels and topics alone.
    if (!IsUtf8(text)) return "must be UTF-8 text";
    return {};
}

std::string FloatText(double value) {
    char text[400];
    std::to_chars_result result{};
    // Plain notation, never an exponent; shortest digits that read back.
    const bool singleRange = std::fabs(value) <= static_cast<double>(FLT_MAX);
    const float single = singleRange ? static_cast<float>(value) : 0.0f;
    if (singleRange && static_cast<double>(single) == value)
        result = std::to_chars(text, text + sizeof text, single, std::chars_format::fixed);
    else
        result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::optional<std::string> Format(const Point& point) {
    std::string fields;
    for (const auto& [key, value] : point.fields) {
        if (!std::isfinite(value)) continue;
        if (!fields.empty()) fields += ',';
        fields += EscapeKeyOrTagValue(key);
        fields += '=';
        fields += FloatText(value);
    }
    for (const auto& [key, value] : point.integers) {
        if (!fields.empty()) fields += ',';
        fields += EscapeKeyOrTagValue(key);
        fields += '=';
        fields += std::to_string(value);
        fields += 'i';
    }
    if (fields.empty()) return std::nullopt;

    auto tags = point.tags;
    std::sort(tags.begin(), tags.end());
    std::string line = EscapeMeasurement(point.measurement);
    for (const auto& [key, value] : tags) {
        line += ',';
        line += EscapeKeyOrTagValue(key);
        line += '=';
        line += EscapeKeyOrTagValue(value);
    }
    line += ' ';
    line += fields;
    line += ' ';
    line += std::to_string(point.timeNs);
    return line;
}

}  // namespace line_protocol
