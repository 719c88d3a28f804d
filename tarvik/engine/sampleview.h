#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "alarmmonitor.h"
#include "channels.h"

// What one stored sample holds, as every view and output reads it: per
// channel the temperature after the calibration corrections, whether it was
// measured in this sample, held over from the one before or absent, and
// what the session derived from it. Outputs take values from here and
// derive nothing themselves.
struct ChannelView {
    enum class Reading : std::uint8_t {
        Absent,    // no reading in this sample
        Measured,  // read in this sample
        Held,      // the reading was refused: the value before it, no measurement
    };

    Reading reading = Reading::Absent;
    std::optional<double> temperature;  // °C; the held value for a held channel
    // Derived against the wet bulb of the same sample; none for the wet
    // bulb itself, or without a wet bulb.
    std::optional<double> humidity;          // %
    std::optional<double> dewPoint;          // °C
    std::optional<double> absoluteHumidity;  // g/m³
    // Whether the humidity stands for a measurement: this channel and the
    // wet bulb were both measured in this sample.
    bool humidityMeasured = false;
    // The alarm states after this sample; none where no limit is set.
    std::optional<alarm_limits::State> temperatureAlarm;
    std::optional<alarm_limits::State> humidityAlarm;

    bool Measured() const { return reading == Reading::Measured; }
    // The values that are measurements of this sample: what lines,
    // brokers, metrics and alarms take.
    std::optional<double> MeasuredTemperature() const {
        return Measured() ? temperature : std::nullopt;
    }
    std::optional<double> MeasuredHumidity() const {
        return humidityMeasured ? humidity : std::nullopt;
    }
    std::optional<double> MeasuredDewPoint() const {
        return humidityMeasured ? dewPoint : std::nullopt;
    }
    std::optional<double> MeasuredAbsoluteHumidity() const {
        return humidityMeasured ? absoluteHumidity : std::nullopt;
    }
};

struct SampleView {
    int slot = -1;
    std::int32_t stamp = 0;  // the store's time stamp (StampTime for seconds)
    // Humidities are derived (a usable wet channel), and which is the wet bulb.
    bool withHumidity = false;
    int wetChannel = -1;
    std::array<ChannelView, kChannelCount> channels{};

    const ChannelView& operator[](int channel) const {
        return channels[static_cast<std::size_t>(channel)];
    }
};
