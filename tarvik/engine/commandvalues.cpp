#include "commandvalues.h"

#include <charconv>
#include <ctime>
#include <regex>

#include "channels.h"

std::optional<std::int64_t> ParseIsoTime(const std::string& text) {
    static const std::regex kForm(
        R"(([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2})(:([0-9]{2}))?)"
        R"((Z|([+-])([0-9]{2})(:?([0-9]{2}))?)?)");
    std::smatch parts;
    if (!std::regex_match(text, parts, kForm)) return std::nullopt;
    const auto number = [&](int i) { return parts[i].matched ? std::stoi(parts[i]) : 0; };
    std::tm asked{};
    asked.tm_year = number(1) - 1900;
    asked.tm_mon = number(2) - 1;
    asked.tm_mday = number(3);
    asked.tm_hour = number(4);
    asked.tm_min = number(5);
    asked.tm_sec = number(7);
    if (asked.tm_hour > 23 || asked.tm_min > 59 || asked.tm_sec > 59) return std::nullopt;
    // The date must exist: timegm would carry February 30th into March.
    std::tm check = asked;
    timegm(&check);
    if (check.tm_mday != asked.tm_mday || check.tm_mon != asked.tm_mon) return std::nullopt;

    if (!parts[8].matched) {
        std::tm local = asked;
        local.tm_isdst = -1;  // the zone's own rule for that day
        return static_cast<std::int64_t>(std::mktime(&local));
    }
    std::int64_t offset = 0;
    if (parts[8] != "Z") {
        const int hours = number(10);
        const int minutes = number(12);
        if (hours > 14 || minutes > 59) return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (parts[9] == "-" ? -1 : 1);
    }
    std::tm utc = asked;
    return static_cast<std::int64_t>(timegm(&utc)) - offset;
}

std::optional<std::uint32_t> ParseChannelList(const std::string& text) {
    std::uint32_t mask = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (true) {
        int channel = 0;
        const auto [stop, failure] = std::from_chars(at, end, channel);
        if (failure != std::errc() || channel < 1 || channel > kChannelCount) return std::nullopt;
        mask |= 1u << (channel - 1);
        if (stop == end) return mask;
        if (*stop != ',') return std::nullopt;
        at = stop + 1;
    }
}
