#include "limitsfile.h"

#include <cmath>

#include "atomicfile.h"
#include "decimaltext.h"
#include "settingstext.h"
#include "settingsfile.h"

namespace alarm_limits {

namespace {

using settings_text::ChannelOfSection;
using settings_text::LineProblem;
using settings_text::Trimmed;

constexpr std::string_view kHysteresisSection = "Hysteresis";


std::string LimitText(const std::optional<double>& limit) {
    return limit ? PlainDecimal(*limit) : std::string();
}

}  // namespace

bool LimitsSettings::operator==(const LimitsSettings& other) const {
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const ChannelLimits& a = channels[k];
        const ChannelLimits& b = other.channels[k];
        if (a.enabled != b.enabled || a.temperature.low != b.temperature.low ||
            a.temperature.high != b.temperature.high || a.humidity.low != b.humidity.low ||
            a.humidity.high != b.humidity.high)
            return false;
    }
    return hysteresis.temperature == other.hysteresis.temperature &&
           hysteresis.humidity == other.hysteresis.humidity;
}

std::string LimitsProblem(const Limits& limits) {
    if (limits.low && limits.high && !(*limits.high > *limits.low))
        return "upper limit " + FixedDecimal(*limits.high, 2) + " is not above lower limit " +
               FixedDecimal(*limits.low, 2);
    return {};
}

std::optional<std::optional<double>> ParseLimitText(std::string_view text) {
    if (Trimmed(text).empty()) return std::optional<double>();
    const std::optional<double> value = ParsePlainDecimal(text);
    if (!value) return std::nullopt;
    return std::optional<double>(*value);
}

std::string FormatLimits(const LimitsSettings& settings) {
    std::string text = "; Alarm limits: an empty value is no limit.\n";
    text += "[Hysteresis]\n";
    text += "Temperature=" + PlainDecimal(settings.hysteresis.temperature) + "\n";
    text += "Humidity=" + PlainDecimal(settings.hysteresis.humidity) + "\n";
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const ChannelLimits& limits = settings.channels[static_cast<std::size_t>(channel)];
        text += "[Channel" + std::to_string(channel + 1) + "]\n";
        text += std::string("Enabled=") + (limits.enabled ? "1" : "0") + "\n";
        text += "TemperatureLow=" + LimitText(limits.temperature.low) + "\n";
        text += "TemperatureHigh=" + LimitText(limits.temperature.high) + "\n";
        text += "HumidityLow=" + LimitText(limits.humidity.low) + "\n";
        text += "HumidityHigh=" + LimitText(limits.humidity.high) + "\n";
    }
    return text;
}

std::optional<LimitsSettings> ParseLimits(std::string_view text, std::string* error) {
    LimitsSettings settings;
    enum class Section { None, Hysteresis, Channel } section = Section::None;
    int channel = -1;
    // Per section, whether it came: [Hysteresis] first, then the channels'.
    std::array<bool, 1 + kChannelCount> seen{};
    const auto onSection = [&](std::string_view name) -> LineProblem {
        const std::string shown = "[" + EscapeControlCharacters(std::string(name)) + "]";
        if (name == kHysteresisSection) {
            section = Section::Hysteresis;
        } else if ((channel = ChannelOfSection(name)) >= 0) {
            section = Section::Channel;
        } else {
            return "unknown section " + shown;
        }
        // A second one would silently win over the first.
        bool& came =
            seen[section == Section::Hysteresis ? 0 : static_cast<std::size_t>(channel) + 1];
        if (came) return "section " + shown + " given twice";
        came = true;
        return {};
    };
    const auto onEntry = [&](std::string_view keyText, std::string_view value) -> LineProblem {
        const std::string key = EscapeControlCharacters(std::string(keyText));
        if (section == Section::None) return key + " stands before any section";
        const auto number = ParseLimitText(value);
        if (!number)
            return key + ": '" + EscapeControlCharacters(std::string(value)) + "' is not a number";

        if (section == Section::Hysteresis) {
            double* target = key == "Temperature" ? &settings.hysteresis.temperature
                             : key == "Humidity"  ? &settings.hysteresis.humidity
                                                  : nullptr;
            if (!target) return "unknown key " + key + " in [Hysteresis]";
            if (!*number || **number < 0) return key + ": a hysteresis is a number of 0 or more";
            *target = **number;
            return {};
        }
        ChannelLimits& limits = settings.channels[static_cast<std::size_t>(channel)];
        if (key == "Enabled") {
            if (value != "0" && value != "1") return "Enabled is 0 or 1";
            limits.enabled = value == "1";
            return {};
        }
        std::optional<double>* target = key == "TemperatureLow"    ? &limits.temperature.low
                                        : key == "TemperatureHigh" ? &limits.temperature.high
                                        : key == "HumidityLow"     ? &limits.humidity.low
                                        : key == "HumidityHigh"    ? &limits.humidity.high
                                                                   : nullptr;
        if (!target) return "unknown key " + key;
        *target = *number;
        return {};
    };
    if (auto problem = settings_text::WalkIni(text, "key=value", onSection, onEntry)) {
        if (error) *error = std::move(*problem);
        return std::nullopt;
    }
    // The pairs are weighed once the whole file is read, so the order of
    // the keys does not matter.
    for (int k = 0; k < kChannelCount; ++k) {
        const ChannelLimits& limits = settings.channels[static_cast<std::size_t>(k)];
        for (const Limits* pair : {&limits.temperature, &limits.humidity}) {
            const std::string problem = LimitsProblem(*pair);
            if (!problem.empty()) {
                if (error) *error = "[Channel" + std::to_string(k + 1) + "]: " + problem;
                return std::nullopt;
            }
        }
    }
    return settings;
}

FileResult ReadLimitsFile(const std::string& path, bool missingIsEmpty, LimitsSettings& settings) {
    const SettingsFileText file = ReadSettingsFile(path);
    if (file.missing && missingIsEmpty) {
        settings = LimitsSettings{};
        return FileResult::Success();
    }
    if (!file.result.ok) return file.result;
    std::string problem;
    const auto parsed = ParseLimits(file.text, &problem);
    if (!parsed) return {false, path + ": " + problem, true};
    settings = *parsed;
    return FileResult::Success();
}

std::vector<int> ChannelsSetButNotEnabled(const LimitsSettings& settings) {
    std::vector<int> channels;
    for (int k = 0; k < kChannelCount; ++k) {
        const ChannelLimits& limits = settings.channels[static_cast<std::size_t>(k)];
        if (!limits.enabled && (limits.temperature.Any() || limits.humidity.Any()))
            channels.push_back(k);
    }
    return channels;
}

FileResult WriteLimitsFile(const std::string& path, const LimitsSettings& settings) {
    const std::string text = FormatLimits(settings);
    return ReplaceFileAtomically(path, text.data(), text.size());
}

}  // namespace alarm_limits
