#include "livejson.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "decimaltext.h"
#include "historythinning.h"

namespace web {

namespace {

using nlohmann::json;

json Value(const std::optional<double>& value, bool show) {
    if (!show || !value || !std::isfinite(*value)) return nullptr;
    return RoundedValue(*value);
}

// Why the last run ended; null while one runs or before the first.
json EndOf(LinkState::End end) {
    switch (end) {
        case LinkState::End::Stopped:
            return "stopped";
        case LinkState::End::LinkLost:
            return "linkLost";
        case LinkState::End::StoreFull:
            return "storeFull";
        case LinkState::End::PortError:
            return "portError";
        case LinkState::End::None:
            break;
    }
    return nullptr;
}

json Alarm(const std::optional<AlarmLevel>& level) {
    return level ? json(*level) : json(nullptr);
}

std::string ColourText(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

json Series(const std::vector<SeriesPoint>& points) {
    json out = json::array();
    for (const auto& [time, value] : ThinSeries(points, kHistoryMaxPoints))
        out.push_back({time, RoundedValue(value)});
    return out;
}

}  // namespace

std::string CurrentJson(const LiveSnapshot& snapshot, std::int64_t now) {
    const bool fresh = snapshot.Fresh(now);
    json channels = json::array();
    for (std::size_t k = 0; k < snapshot.channels.size(); ++k) {
        const LiveChannel& channel = snapshot.channels[k];
        channels.push_back({{"channel", k + 1},
                            {"temperature", Value(channel.temperature, fresh)},
                            {"humidity", Value(channel.humidity, fresh)},
                            {"dewPoint", Value(channel.dewPoint, fresh)},
                            {"absoluteHumidity", Value(channel.absoluteHumidity, fresh)},
                            {"temperatureAlarm", Alarm(channel.temperatureAlarm)},
                            {"humidityAlarm", Alarm(channel.humidityAlarm)},
                            {"colour", ColourText(snapshot.colours[k])}});
    }
    json out = {{"device", snapshot.device},
                {"up", snapshot.up},
                {"linkEnd", EndOf(snapshot.end)},
                {"fresh", fresh},
                {"samples", snapshot.samples},
                {"exchangeFailures", snapshot.exchangeFailures},
                {"pollingPeriod", snapshot.pollingPeriod},
                {"humidity", snapshot.withHumidity},
                {"lastSampleTime",
                 snapshot.lastSampleTime ? json(*snapshot.lastSampleTime) : json(nullptr)},
                {"channels", channels}};
    // A device name is the user's text: bytes that are no UTF-8 are replaced
    // rather than failing the answer.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string HistoryJson(const LiveSnapshot& snapshot, int minutes, std::int64_t now) {
    std::array<std::vector<SeriesPoint>, kChannelCount> temperatures, humidities, dewPoints;
    const auto take = [](std::vector<SeriesPoint>& series, std::int64_t time, float value) {
        if (!std::isnan(value)) series.emplace_back(time, value);
    };
    snapshot.history.ForEachSince(now - std::int64_t{minutes} * 60, [&](const HistoryPoint& p) {
        for (std::size_t k = 0; k < kChannelCount; ++k) {
            take(temperatures[k], p.time, p.temperatures[k]);
            take(humidities[k], p.time, p.humidities[k]);
            take(dewPoints[k], p.time, p.dewPoints[k]);
        }
    });
    json channels = json::array();
    for (std::size_t k = 0; k < kChannelCount; ++k) {
        if (temperatures[k].empty() && humidities[k].empty()) continue;
        json channel = {{"channel", k + 1},
                        {"colour", ColourText(snapshot.colours[k])},
                        {"temperature", Series(temperatures[k])}};
        if (snapshot.withHumidity) {
            channel["humidity"] = Series(humidities[k]);
            channel["dewPoint"] = Series(dewPoints[k]);
        }
        channels.push_back(std::move(channel));
    }
    json out = {{"device", snapshot.device}, {"minutes", minutes}, {"channels", channels}};
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace web
