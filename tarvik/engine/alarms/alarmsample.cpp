#include "alarmsample.h"

#include <cmath>

namespace alarm_limits {

namespace {

bool IsReading(double value) {
    return std::isfinite(value) && value != CTarvikDoc::kNoValue;
}

}  // namespace

AlarmSample SampleAt(const CTarvikDoc& doc, int slot, std::uint16_t acceptedMask, int wetChannel) {
    const auto accepted = [acceptedMask](int channel) {
        return (acceptedMask & (1u << channel)) != 0;
    };
    const bool wetAccepted = wetChannel >= 0 && wetChannel < kChannelCount && accepted(wetChannel);
    AlarmSample sample;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (!accepted(channel)) continue;
        const auto index = static_cast<std::size_t>(channel);
        const double temperature = doc.Temperatures(channel)[slot];
        if (IsReading(temperature)) sample.temperatures[index] = temperature;
        const double humidity = doc.Humidities(channel)[slot];
        if (wetAccepted && IsReading(humidity)) sample.humidities[index] = humidity;
    }
    return sample;
}

}  // namespace alarm_limits
