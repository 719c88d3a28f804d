#pragma once

#include <string>

#include "limitsfile.h"

// Limits as the user types them, in the limits dialog and in the properties
// pane alike: four texts per channel (empty for no limit, a decimal point or
// comma), the hysteresis as two texts. The reasons name the channel, so the
// message box says which row to mend.
namespace limits_entry {

struct ChannelTexts {
    std::string temperatureLow;
    std::string temperatureHigh;
    std::string humidityLow;
    std::string humidityHigh;
};

// Reads channel 0..9's texts into limits (its enabled flag is left as it
// is). The reason, or empty when they stand.
std::string ReadChannel(int channel, const ChannelTexts& texts,
                        alarm_limits::ChannelLimits& limits);
// Reads the hysteresis: two numbers, not negative.
std::string ReadHysteresis(const std::string& temperature, const std::string& humidity,
                           alarm_limits::Hysteresis& hysteresis);

// A limit as the window shows it: a decimal comma, no trailing zeros;
// empty for none.
std::string LimitText(const std::optional<double>& limit);
ChannelTexts TextsOf(const alarm_limits::ChannelLimits& limits);

}  // namespace limits_entry
