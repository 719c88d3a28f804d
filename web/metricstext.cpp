#include "metricstext.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

#include "decimaltext.h"

namespace web {

namespace {

// A family's lines; only families with a line are written.
struct Family {
    const char* name;
    const char* type;
    const char* help;
    std::vector<std::string> lines;
};

std::string Labels(const std::string& device, int channel = -1, const char* quantity = nullptr) {
    std::string out = "{device=\"" + EscapeLabelValue(device) + '"';
    if (channel >= 0) out += ",channel=\"" + std::to_string(channel + 1) + '"';
    if (quantity != nullptr) out += ",quantity=\"" + std::string(quantity) + '"';
    return out + '}';
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string ValueText(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, RoundedValue(value, decimals));
    return std::string(text, result.ptr);
}

std::string MetricsText(const LiveSnapshot& snapshot, std::int64_t now) {
    const std::string device = Labels(snapshot.device);
    std::vector<Family> families = {
        {"klv7306_up", "gauge", "Whether the instrument answers (1) or not (0).", {}},
        {"klv7306_samples_total", "counter", "Samples stored since the start.", {}},
        {"klv7306_exchange_failures_total",
         "counter",
         "Exchanges with the instrument that gave no valid reply.",
         {}},
        {"klv7306_last_sample_timestamp_seconds",
         "gauge",
         "Time of the latest stored sample, Unix seconds.",
         {}},
        {"klv7306_temperature_celsius",
         "gauge",
         "Temperature of the channel in the latest sample.",
         {}},
        {"klv7306_relative_humidity_ratio",
         "gauge",
         "Relative humidity of the channel in the latest sample, 0 to 1.",
         {}},
        {"klv7306_dew_point_celsius",
         "gauge",
         "Dew point of the channel in the latest sample.",
         {}},
        {"klv7306_absolute_humidity_grams_per_cubic_meter",
         "gauge",
         "Absolute humidity of the channel in the latest sample, grams of water vapour per cubic "
         "metre.",
         {}},
        {"klv7306_alarm_state",
         "gauge",
         "Alarm state of a channel with limits: -1 below, 0 normal, 1 above.",
         {}},
    };
    const auto add = [&](std::size_t family, const std::string& labels, const std::string& value) {
        families[family].lines.push_back(std::string(families[family].name) + labels + ' ' + value);
    };
    add(0, device, snapshot.up ? "1" : "0");
    add(1, device, std::to_string(snapshot.samples));
    add(2, device, std::to_string(snapshot.exchangeFailures));
    if (snapshot.lastSampleTime) add(3, device, std::to_string(*snapshot.lastSampleTime));

    const bool fresh = snapshot.Fresh(now);
    for (int k = 0; k < kChannelCount; ++k) {
        const LiveChannel& channel = snapshot.channels[static_cast<std::size_t>(k)];
        const std::string labels = Labels(snapshot.device, k);
        // The ratio to the same decimals of a percent as the page and the JSON give.
        if (fresh && channel.temperature)
            add(4, labels, ValueText(*channel.temperature, kValueDecimals));
        if (fresh && channel.humidity)
            add(5, labels, ValueText(*channel.humidity / 100.0, kValueDecimals + 2));
        if (fresh && channel.dewPoint) add(6, labels, ValueText(*channel.dewPoint, kValueDecimals));
        if (fresh && channel.absoluteHumidity)
            add(7, labels, ValueText(*channel.absoluteHumidity, kValueDecimals));
        if (channel.temperatureAlarm)
            add(8, Labels(snapshot.device, k, "temperature"),
                std::to_string(*channel.temperatureAlarm));
        if (channel.humidityAlarm)
            add(8, Labels(snapshot.device, k, "humidity"), std::to_string(*channel.humidityAlarm));
    }

    std::string out;
    for (const Family& family : families) {
        if (family.lines.empty()) continue;
        out += std::string("# HELP ") + family.name + ' ' + family.help + '\n';
        out += std::string("# TYPE ") + family.name + ' ' + family.type + '\n';
        for (const std::string& line : family.lines) out += line + '\n';
    }
    return out;
}

}  // namespace web
