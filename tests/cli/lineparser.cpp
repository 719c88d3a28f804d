/*
 * Splits one line into a ParsedLine from left to right: measurement, tags, fields, time stamp.
 * ParseLine's index i is the cursor: ReadPart moves it and leaves it on the stop character, which
 * ParseLine steps over. A part that does not parse gives nullopt, not a half-filled result.
 */
#include "lineparser.h"

#include <cstdlib>

namespace {

// Reads up to an unescaped stop character; escapes of the given specials are
// undone, any other backslash is kept.
bool ReadPart(const std::string& s, std::size_t& i, const std::string& stops,
              const std::string& specials, std::string* out) {
    out->clear();
    while (i < s.size() && stops.find(s[i]) == std::string::npos) {
        if (s[i] == '\\' && i + 1 < s.size() && specials.find(s[i + 1]) != std::string::npos) {
            *out += s[i + 1];
            i += 2;
            continue;
        }
        if (s[i] == '\n' || s[i] == '"') return false;
        *out += s[i++];
    }
    return !out->empty();
}

// An integer field: a sign, digits and the "i" that marks it.
bool ReadInteger(const std::string& text, std::int64_t* value) {
    if (text.size() < 2 || text.back() != 'i') return false;
    const std::string digits = text.substr(0, text.size() - 1);
    if (digits.find_first_not_of("-0123456789") != std::string::npos) return false;
    char* end = nullptr;
    *value = std::strtoll(digits.c_str(), &end, 10);
    // Digits and signs in the wrong order pass the character check but stop strtoll early: "1-2"
    // leaves end on the second sign.
    return *end == '\0' && end != digits.c_str();
}

bool ReadNumber(const std::string& text, double* value) {
    // Floats: digits, a point, a sign; no exponent, no commas.
    if (text.empty() || text.find_first_not_of("-0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // Also refuses "-" or ".": with nothing converted, end stays on the first character.
    return *end == '\0';
}

}  // namespace

std::optional<ParsedLine> ParseLine(const std::string& line) {
    ParsedLine p;
    std::size_t i = 0;
    if (!ReadPart(line, i, ", ", ", ", &p.measurement)) return std::nullopt;
    while (i < line.size() && line[i] == ',') {
        ++i;
        std::string key, value;
        // ReadPart also succeeds at the end of the line, so the index check is what proves an "="
        // follows the key.
        if (!ReadPart(line, i, "=", ",= ", &key) || i >= line.size()) return std::nullopt;
        ++i;
        if (!ReadPart(line, i, ", ", ",= ", &value)) return std::nullopt;
        // The map sorts its keys, so the written order is kept here.
        p.tagOrder += (p.tagOrder.empty() ? "" : ",") + key;
        p.tags[key] = value;
    }
    if (i >= line.size() || line[i] != ' ') return std::nullopt;
    ++i;
    do {
        if (line[i] == ',') ++i;
        std::string key, value;
        if (!ReadPart(line, i, "=", ",= ", &key) || i >= line.size()) return std::nullopt;
        ++i;
        // Numbers carry no escapes, so a plain search finds the value's end.
        const std::size_t end = line.find_first_of(", ", i);
        value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? line.size() : end;
        double number = 0;
        std::int64_t integer = 0;
        if (ReadInteger(value, &integer))
            p.integers[key] = integer;
        else if (ReadNumber(value, &number))
            p.fields[key] = number;
        else
            return std::nullopt;
    } while (i < line.size() && line[i] == ',');
    if ((p.fields.empty() && p.integers.empty()) || i >= line.size() || line[i] != ' ')
        return std::nullopt;
    const std::string stamp = line.substr(i + 1);
    if (stamp.empty() || stamp.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    p.timeNs = std::stoll(stamp);
    return p;
}
