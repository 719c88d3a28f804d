#include "sampleoutput.h"

#include "decimaltext.h"
#include "lineprotocol.h"
#include "storedstamp.h"

namespace {

using alarm_limits::State;

bool InAlarm(const std::optional<State>& state) {
    return state.has_value() && *state != State::Normal;
}

std::string Field(const std::optional<double>& value, const std::optional<State>& state) {
    if (!value) return "-";
    return FixedDecimal(*value, kValueDecimals) + (InAlarm(state) ? "!" : "");
}

std::int64_t AlarmField(State state) {
    return state == State::Above ? 1 : state == State::Below ? -1 : 0;
}

}  // namespace

std::string LocalDateTime(std::int32_t stamp) {
    return LocalStampText(stamp, "%Y-%m-%d %H:%M:%S");
}

std::int64_t StampNanoseconds(std::int32_t stamp) {
    return static_cast<std::int64_t>(StampTime(stamp)) * 1'000'000'000;
}

std::string SampleOutput::Lines(const SampleView& sample) const {
    std::string out;
    if (format == cli::OutputFormat::Text) {
        out = LocalDateTime(sample.stamp);
        for (const ChannelView& channel : sample.channels)
            out += '\t' + Field(channel.MeasuredTemperature(), channel.temperatureAlarm);
        if (withHumidity) {
            for (const ChannelView& channel : sample.channels)
                out += '\t' + Field(channel.MeasuredHumidity(), channel.humidityAlarm);
            for (const ChannelView& channel : sample.channels)
                out += '\t' + Field(channel.MeasuredDewPoint(), std::nullopt);
        }
        return out + '\n';
    }
    for (int k = 0; k < kChannelCount; ++k) {
        const ChannelView& channel = sample[k];
        const auto temperature = channel.MeasuredTemperature();
        const auto humidity = withHumidity ? channel.MeasuredHumidity() : std::nullopt;
        if (!temperature && !humidity) continue;
        line_protocol::Point point;
        point.measurement = "klv7306";
        point.tags = {{"channel", std::to_string(k + 1)}, {"device", deviceName}};
        const auto add = [&point](const char* key, const std::optional<double>& value) {
            if (value) point.fields.emplace_back(key, RoundedValue(*value));
        };
        add("temperature", temperature);
        if (humidity) {
            add("humidity", humidity);
            add("dew_point", channel.MeasuredDewPoint());
            add("absolute_humidity", channel.MeasuredAbsoluteHumidity());
        }
        point.timeNs = StampNanoseconds(sample.stamp);
        if (channel.temperatureAlarm)
            point.integers.emplace_back("alarm", AlarmField(*channel.temperatureAlarm));
        if (channel.humidityAlarm)
            point.integers.emplace_back("humidity_alarm", AlarmField(*channel.humidityAlarm));
        if (auto line = line_protocol::Format(point)) out += *line + '\n';
    }
    return out;
}
