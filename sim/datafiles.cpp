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

using Words = std::vector<std::string>;

// One item per line that is neither blank nor a comment, made by
// parse(words, &item, &reason); all items or none, the first refusal naming
// its line.
template <typename Item, typename Parse>
bool LoadItems(const std::string& path, const char* itemsName, std::vector<Item>* out,
               std::string* error, Parse parse) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::vector<Item> all;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        Words tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        if (tokens.empty() || tokens[0][0] == '#') continue;
        Item item{};
        std::string reason;
        if (!parse(tokens, &item, &reason)) {
            *error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        all.push_back(item);
    }
    if (in.bad()) {
        *error = path + ": read error";
        return false;
    }
    if (all.empty()) {
        *error = path + ": holds no " + itemsName;
        return false;
    }
    *out = std::move(all);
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

bool CountIs(const Words& tokens, std::size_t wanted, const char* what, std::string* reason) {
    if (tokens.size() == wanted) return true;
    *reason = "expected " + std::to_string(wanted) + " " + what + ", found " +
              std::to_string(tokens.size());
    return false;
}

bool ParseReadings(const Words& words, Readings* readings, std::string* reason) {
    if (!CountIs(words, 10, "values (a number or - per channel)", reason)) return false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (words[k] == "-") continue;
        float value = 0;
        if (!ParseFloat(words[k], &value, reason)) return false;
        (*readings)[k] = value;
    }
    return true;
}

bool ParseRecord(const Words& words, bool eight, ArchiveRecord* record, std::string* reason) {
    const char* layout =
        eight ? "fields (t0 t1 t2 t3 t4 t5 v1 ... v8)" : "fields (t0 t1 t2 t3 t4 t5 channel value)";
    if (!CountIs(words, eight ? 14 : 8, layout, reason)) return false;
    for (std::size_t i = 0; i < record->time.size(); ++i)
        if (!ParseSignedByte(words[i], &record->time[i], reason)) return false;
    if (!eight) {
        return ParseSignedByte(words[6], &record->channel, reason) &&
               ParseFloat(words[7], &record->values[0], reason);
    }
    for (std::size_t k = 0; k < record->values.size(); ++k)
        if (!ParseFloat(words[6 + k], &record->values[k], reason)) return false;
    return true;
}

}  // namespace

bool LoadReadings(const std::string& path, std::vector<Readings>* out, std::string* error) {
    return LoadItems(path, "readings", out, error, ParseReadings);
}

bool LoadArchive(const std::string& path, DeviceType device, std::vector<ArchiveRecord>* out,
                 std::string* error) {
    const bool eight = device == DeviceType::Klv7306_8;
    return LoadItems(path, "records", out, error,
                     [eight](const Words& words, ArchiveRecord* record, std::string* reason) {
                         return ParseRecord(words, eight, record, reason);
                     });
}

}  // namespace sim
