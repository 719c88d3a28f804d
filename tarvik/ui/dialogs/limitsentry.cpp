/*
 * Turns typed limit and hysteresis texts into numbers, and limits back into texts. ReadChannel()
 * passes each quantity's two texts to ReadPair() together with a Reach that says which values make
 * sense, and ReadHysteresis() does the same through ReadOne(). A reader returns the first problem
 * found as a message, or an empty string, and changes its output argument only on success.
 */
#include "limitsentry.h"

#include <algorithm>
#include <charconv>

#include "currentvalues.h"
#include "tarviktexts.h"

namespace limits_entry {

namespace {

// Channels count from 0 in the code and from 1 in messages: channel 0 is shown with the number 1.
std::string ChannelName(int channel) {
    return std::string(tarvik_text::kChannelPrefix) + std::to_string(channel + 1);
}

// What a limit of a quantity may be: one a reading can reach.
struct Reach {
    const char* quantity;  // "температуры" / "влажности"
    bool (*inside)(double value);
    const char* range;  // as the refusal names it
};

// A temperature the program accepts as a reading (the no-value marker and
// beyond are none); a humidity from 0 to 100 %.
constexpr Reach kTemperatureReach{
    "температуры", [](double t) { return IsReading(t); },
    "от -1000 до 5000 °C, границы не включая"};
constexpr Reach kHumidityReach{"влажности", [](double rh) { return rh >= 0.0 && rh <= 100.0; },
                               "от 0 до 100 %"};

// One pair of bounds of a quantity.
std::string ReadPair(int channel, const Reach& reach, const std::string& lowText,
                     const std::string& highText, alarm_limits::Limits& limits) {
    const char* quantity = reach.quantity;
    // The result is an optional within an optional: the outer one is empty when the text cannot be
    // read, the inner one when the text means no limit. Hence the single and double dereferences
    // below.
    const auto low = alarm_limits::ParseLimitText(lowText);
    const auto high = alarm_limits::ParseLimitText(highText);
    if (!low)
        return ChannelName(channel) + ": неверный нижний предел " + quantity + " «" + lowText + "»";
    if (!high)
        return ChannelName(channel) + ": неверный верхний предел " + quantity + " «" + highText +
               "»";
    // A limit no reading can cross would never raise an alarm.
    if (*low && !reach.inside(**low))
        return ChannelName(channel) + ": нижний предел " + quantity + " «" + lowText +
               "» вне диапазона " + reach.range;
    if (*high && !reach.inside(**high))
        return ChannelName(channel) + ": верхний предел " + quantity + " «" + highText +
               "» вне диапазона " + reach.range;
    const alarm_limits::Limits read{*low, *high};
    // Checked last, as the two bounds can be compared only once each is known to be good by
    // itself.
    if (!alarm_limits::LimitsProblem(read).empty())
        return ChannelName(channel) + ": верхний предел " + quantity +
               " должен быть больше нижнего";
    limits = read;
    return {};
}

std::string ReadOne(const char* name, const std::string& text, double& value) {
    const auto read = alarm_limits::ParseLimitText(text);
    // A missing number is refused here, unlike in a limit, because a hysteresis has no "none"
    // state. Zero passes.
    if (!read || !*read || **read < 0)
        return std::string("Неверный гистерезис ") + name + " «" + text + "»";
    value = **read;
    return {};
}

}  // namespace

std::string ReadChannel(int channel, const ChannelTexts& texts,
                        alarm_limits::ChannelLimits& limits) {
    // Works on a copy: the enabled flag carries over, and a bad humidity text does not leave new
    // temperature limits behind.
    alarm_limits::ChannelLimits read = limits;
    std::string problem = ReadPair(channel, kTemperatureReach, texts.temperatureLow,
                                   texts.temperatureHigh, read.temperature);
    if (problem.empty())
        problem =
            ReadPair(channel, kHumidityReach, texts.humidityLow, texts.humidityHigh, read.humidity);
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
    // The fixed format keeps exponents out: 100000 would otherwise come out as 1e+05. to_chars
    // ignores the locale, so the separator is a point until the replacement below.
    const auto written =
        std::to_chars(digits, digits + sizeof digits, *limit, std::chars_format::fixed);
    std::string text(digits, written.ptr);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

ChannelTexts TextsOf(const alarm_limits::ChannelLimits& limits) {
    // The order must follow the fields of ChannelTexts; four strings swapped by mistake would
    // still compile.
    return {LimitText(limits.temperature.low), LimitText(limits.temperature.high),
            LimitText(limits.humidity.low), LimitText(limits.humidity.high)};
}

}  // namespace limits_entry
