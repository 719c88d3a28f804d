#include "archivelines.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "channels.h"
#include "lineprotocol.h"

namespace {

// The value the instrument and the sample store use for "no value".
constexpr float kNoValue = -1000.0f;

// mktime with a fixed daylight-saving guess; the result only if the local
// time of that instant gives the same fields back.
std::optional<std::int64_t> TryLocal(const std::tm& fields, int isDst) {
    std::tm t = fields;
    t.tm_isdst = isDst;
    const std::time_t epoch = std::mktime(&t);
    std::tm back{};
    if (epoch == static_cast<std::time_t>(-1) || localtime_r(&epoch, &back) == nullptr)
        return std::nullopt;
    if (back.tm_year != fields.tm_year || back.tm_mon != fields.tm_mon ||
        back.tm_mday != fields.tm_mday || back.tm_hour != fields.tm_hour ||
        back.tm_min != fields.tm_min || back.tm_sec != fields.tm_sec)
        return std::nullopt;
    return static_cast<std::int64_t>(epoch);
}

}  // namespace

std::optional<LocalInstants> LocalTimeInstants(int year, int month, int day, int hour, int minute,
                                               int second) {
    static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const auto summer = TryLocal(fields, 1);
    const auto winter = TryLocal(fields, 0);
    if (summer && winter && *summer != *winter)
        return LocalInstants{std::min(*summer, *winter), std::max(*summer, *winter), false};
    if (summer) return LocalInstants{*summer, std::nullopt, false};
    if (winter) return LocalInstants{*winter, std::nullopt, false};
    // The hour the clock skips in spring: read in standard time, the time
    // before the change.
    std::tm t = fields;
    t.tm_isdst = 0;
    const std::time_t epoch = std::mktime(&t);
    if (epoch == static_cast<std::time_t>(-1)) return std::nullopt;
    return LocalInstants{static_cast<std::int64_t>(epoch), std::nullopt, true};
}

std::optional<std::int64_t> LocalTimeToEpoch(int year, int month, int day, int hour, int minute,
                                             int second) {
    const auto instants = LocalTimeInstants(year, month, day, hour, minute, second);
    if (!instants) return std::nullopt;
    return instants->first;
}

ArchiveLines::ArchiveLines(ArchiveDevice device, std::string deviceName)
    : device_(device), deviceName_(std::move(deviceName)) {}

std::string ArchiveLines::Lines(const std::uint8_t* payload, std::size_t length, Notes* notes) {
    Notes ignored;
    if (notes == nullptr) notes = &ignored;
    const auto record = ParseArchiveRecord(device_, payload, length);
    if (!record) return {};
    const auto& t = record->stamp;  // second, minute, hour, day, year (two digits), month
    notes->stamp = t;
    const auto instants = LocalTimeInstants(2000 + t[4], t[5], t[3], t[2], t[1], t[0]);
    if (!instants) {
        notes->badTime = true;
        return {};
    }
    notes->inGap = instants->skipped;
    // Stepping back into an hour passed twice: the clock has been put back,
    // so this is its second pass.
    std::int64_t epoch = instants->first;
    if (instants->second && lastEpoch_ && *lastEpoch_ > epoch) epoch = *instants->second;
    lastEpoch_ = epoch;

    auto line = [&](int channel, float value) -> std::string {
        if (!(value > kNoValue)) return {};  // also NaN
        line_protocol::Point point;
        point.measurement = "klv7306";
        point.tags = {{"channel", std::to_string(channel)}, {"device", deviceName_}};
        point.fields = {{"temperature", static_cast<double>(value)}};
        point.timeNs = epoch * 1'000'000'000;
        const auto text = line_protocol::Format(point);
        return text ? *text + '\n' : std::string();
    };
    std::string out;
    for (int i = 0; i < record->valueCount; ++i) {
        const int channel = record->firstChannel + i;
        // Channels 11 and 12 of the record layout are no channels of the instrument.
        if (channel < 1 || channel > kChannelCount) continue;
        out += line(channel, record->values[static_cast<std::size_t>(i)]);
    }
    return out;
}
