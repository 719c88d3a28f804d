#include "limitsentry.h"

#include <algorithm>
#include <charconv>

#include "tarviktexts.h"

namespace limits_entry {

namespace {

std::string ChannelName(int channel) {
    return std::string(tarvik_text::kChannelPrefix) + std::to_string(channel + 1);
}

// One pair of bounds of a quantity ("температуры" / "влажности").
std::string ReadPair(int channel, const char* quantity, const std::string& lowText,
                     const std::string& highText, alarm_limits::Limits& limits) {
    const auto low = alarm_limits::ParseLimitText(lowText);
    const auto high = alarm_limits::ParseLimitText(highText);
    if (!low)
        return ChannelName(channel) + ": неверный нижний предел " + quantity + " «" + lowText + "»";
    if (!high)
        return ChannelName(channel) + ": неверный верхний предел " + quantity + " «" + highText +
               "»";
    const alarm_limits::Limits read{*low, *high};
    if (!alarm_limits::LimitsProblem(read).empty())
        return ChannelName(channel) + ": верхний предел " + quantity +
               " должен быть больше нижнего";
    limits = read;
    return {};
}

std::string ReadOne(const char* name, const std::string& text, double& value) {
    const auto read = alarm_limits::ParseLimitText(text);
    if (!read || !*read || **read < 0)
        return std::string("Неверный гистерезис ") + name + " «" + text + "»";
    value = **read;
    return {};
}

}  // namespace

std::string ReadChannel(int channel, const ChannelTexts& texts,
                        alarm_limits::ChannelLimits& limits) {
    alarm_limits::ChannelLimits read = limits;
    std::string problem = ReadPair(channel, "температуры", texts.temperatureLow,
                                   texts.temperatureHigh, read.temperature);
    if (problem.empty())
        problem =
            ReadPair(channel, "влажности", texts.humidityLow, texts.humidityHigh, read.humidity);
    if (problem.empty()) limits = read;
    return problem;
}

std::string ReadHysteresis(const std::string& temperature, const std::string& humidity,
                           alarm_limits::Hysteresis& hysteresis) {
    alarm_limits::Hysteresis read;
    std::string problem = ReadOne("температуры", temperature, read.temperature);
    if (problem.empty()) problem = ReadOne("влажности", humidity, read.humidity);
    if (problem.empty()) hysteresis = read;
    return problem;
}

std::string LimitText(const std::optional<double>& limit) {
    if (!limit) return {};
    // The shortest text that reads back as the same value: 30, 30,25.
    char digits[64];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, *limit, std::chars_format::fixed);
    std::string text(digits, written.ptr);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

ChannelTexts TextsOf(const alarm_limits::ChannelLimits& limits) {
    return {LimitText(limits.temperature.low), LimitText(limits.temperature.high),
            LimitText(limits.humidity.low), LimitText(limits.humidity.high)};
}

}  // namespace limits_entry
