// The text files of the command line: readings (one reply a line) and an
// archive (one record a line). Errors name the file and the line.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "simulator.h"

namespace sim {

namespace {

// Calls take(lineNumber, words) for each line that is neither blank nor a
// comment; stops at the first refusal.
template <typename Take>
bool ForEachDataLine(const std::string& path, std::string* error, Take take) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        if (tokens.empty() || tokens[0][0] == '#') continue;
        std::string reason;
        if (!take(tokens, &reason)) {
            *error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    if (in.bad()) {
        *error = path + ": read error";
        return false;
    }
    return true;
}

bool ParseFloat(const std::string& text, float* value, std::string* reason) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, *value);
    if (ec == std::errc() && stop == end) return true;
    *reason = "'" + text +
              (ec == std::errc::result_out_of_range ? "' is beyond single precision"
                                                    : "' is not a number");
    return false;
}

bool ParseSignedByte(const std::string& text, std::int8_t* value, std::string* reason) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, number);
    if (ec == std::errc() && stop == end && number >= -128 && number <= 127) {
        *value = static_cast<std::int8_t>(number);
        return true;
    }
    *reason = "'" + text + "' is not a whole number from -128 to 127";
    return false;
}

bool CountIs(const std::vector<std::string>& tokens, std::size_t wanted, const char* what,
             std::string* reason) {
    if (tokens.size() == wanted) return true;
    *reason = "expected " + std::to_string(wanted) + " " + what + ", found " +
              std::to_string(tokens.size());
    return false;
}

}  // namespace

bool LoadReadings(const std::string& path, std::vector<Readings>* out, std::string* error) {
    std::vector<Readings> all;
    const bool ok = ForEachDataLine(path, error, [&](const auto& tokens, std::string* reason) {
        if (!CountIs(tokens, 10, "values (a number or - per channel)", reason)) return false;
        Readings readings{};
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k] == "-") continue;
            float value = 0;
            if (!ParseFloat(tokens[k], &value, reason)) return false;
            readings[k] = value;
        }
        all.push_back(readings);
        return true;
    });
    if (!ok) return false;
    if (all.empty()) {
        *error = path + ": holds no readings";
        return false;
    }
    *out = std::move(all);
    return true;
}

bool LoadArchive(const std::string& path, DeviceType device, std::vector<ArchiveRecord>* out,
                 std::string* error) {
    const bool eight = device == DeviceType::Klv7306_8;
    std::vector<ArchiveRecord> all;
    const bool ok = ForEachDataLine(path, error, [&](const auto& tokens, std::string* reason) {
        const char* layout = eight ? "fields (t0 t1 t2 t3 t4 t5 v1 ... v8)"
                                   : "fields (t0 t1 t2 t3 t4 t5 channel value)";
        if (!CountIs(tokens, eight ? 14 : 8, layout, reason)) return false;
        ArchiveRecord record;
        for (std::size_t i = 0; i < record.time.size(); ++i)
            if (!ParseSignedByte(tokens[i], &record.time[i], reason)) return false;
        if (eight) {
            for (std::size_t k = 0; k < record.values.size(); ++k)
                if (!ParseFloat(tokens[6 + k], &record.values[k], reason)) return false;
        } else if (!ParseSignedByte(tokens[6], &record.channel, reason) ||
                   !ParseFloat(tokens[7], &record.values[0], reason)) {
            return false;
        }
        all.push_back(record);
        return true;
    });
    if (!ok) return false;
    if (all.empty()) {
        *error = path + ": holds no records";
        return false;
    }
    *out = std::move(all);
    return true;
}

}  // namespace sim
