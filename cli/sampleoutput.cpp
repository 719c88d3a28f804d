#include "sampleoutput.h"

#include <cstdio>
#include <ctime>

#include "alarmsample.h"
#include "lineprotocol.h"
#include "psychrometry.h"
#include "storedstamp.h"

namespace {

using alarm_limits::Quantity;
using alarm_limits::State;

std::string Field(const std::optional<double>& value, bool inAlarm) {
    if (!value) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", *value);
    return std::string(text) + (inAlarm ? "!" : "");
}

// Whether the quantity of the channel is watched: its lines then carry its state.
bool Watched(const alarm_limits::AlarmMonitor* alarms, int channel, Quantity quantity) {
    if (alarms == nullptr) return false;
    const alarm_limits::ChannelLimits& limits = alarms->LimitsOf(channel);
    return limits.enabled &&
           (quantity == Quantity::Temperature ? limits.temperature : limits.humidity).Any();
}

bool InAlarm(const alarm_limits::AlarmMonitor* alarms, int channel, Quantity quantity) {
    return alarms != nullptr && alarms->StateOf(channel, quantity) != State::Normal;
}

std::int64_t AlarmField(State state) {
    return state == State::Above ? 1 : state == State::Below ? -1 : 0;
}

// The dew point of a channel with a humidity in this sample.
std::optional<double> DewPointOf(const alarm_limits::AlarmSample& sample, int channel) {
    const auto& temperature = sample.temperatures[static_cast<std::size_t>(channel)];
    const auto& humidity = sample.humidities[static_cast<std::size_t>(channel)];
    if (!temperature || !humidity) return std::nullopt;
    return psychrometry::DewPointAt(*temperature, *humidity);
}

}  // namespace

std::string LocalDateTime(std::int32_t stamp) {
    return LocalStampText(stamp, "%Y-%m-%d %H:%M:%S");
}

std::int64_t StampNanoseconds(std::int32_t stamp) {
    return static_cast<std::int64_t>(StampTime(stamp)) * 1'000'000'000;
}

std::string SampleOutput::Lines(const CTarvikDoc& doc, const Readings& readings, int slot,
                                const alarm_limits::AlarmMonitor* alarms) const {
    const std::int32_t stamp = doc.TimeStamps()[slot];
    const alarm_limits::AlarmSample sample =
        alarm_limits::SampleAt(doc, slot, readings.acceptedMask, withHumidity ? wetChannel : -1);
    const auto at = [](int k) { return static_cast<std::size_t>(k); };
    std::string out;
    if (format == cli::OutputFormat::Text) {
        out = LocalDateTime(stamp);
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            out +=
                '\t' + Field(sample.temperatures[at(k)], InAlarm(alarms, k, Quantity::Temperature));
        if (withHumidity) {
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                out +=
                    '\t' + Field(sample.humidities[at(k)], InAlarm(alarms, k, Quantity::Humidity));
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                out += '\t' + Field(DewPointOf(sample, k), false);
        }
        return out + '\n';
    }
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const auto& temperature = sample.temperatures[at(k)];
        const auto& humidity = sample.humidities[at(k)];
        if (!temperature && !humidity) continue;
        line_protocol::Point point;
        point.measurement = "klv7306";
        point.tags = {{"channel", std::to_string(k + 1)}, {"device", deviceName}};
        if (temperature) point.fields.emplace_back("temperature", *temperature);
        if (humidity) {
            point.fields.emplace_back("humidity", *humidity);
            if (const auto dewPoint = DewPointOf(sample, k))
                point.fields.emplace_back("dew_point", *dewPoint);
            // No vapour below 0 %: a humidity under it gives no absolute humidity.
            if (temperature && *humidity >= 0.0)
                point.fields.emplace_back("absolute_humidity",
                                          psychrometry::AbsoluteHumidity(*temperature, *humidity));
        }
        point.timeNs = StampNanoseconds(stamp);
        if (Watched(alarms, k, Quantity::Temperature))
            point.integers.emplace_back("alarm",
                                        AlarmField(alarms->StateOf(k, Quantity::Temperature)));
        if (Watched(alarms, k, Quantity::Humidity))
            point.integers.emplace_back("humidity_alarm",
                                        AlarmField(alarms->StateOf(k, Quantity::Humidity)));
        if (auto line = line_protocol::Format(point)) out += *line + '\n';
    }
    return out;
}
