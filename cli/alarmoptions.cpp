#include "alarmoptions.h"

#include "commandline.h"

namespace {

using alarm_limits::Quantity;

std::vector<std::string> SplitAtColons(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::optional<double> Bound(const std::string& option, const std::string& text) {
    if (text.empty()) return std::nullopt;
    return cli::ParseNumber(option, text);
}

double HysteresisValue(const std::string& option, const std::string& text) {
    const double value = cli::ParseNumber(option, text);
    if (value < 0)
        throw cli::UsageError{option + ": a hysteresis cannot be negative, got '" + text + "'"};
    return value;
}

alarm_limits::Limits& LimitsOf(alarm_limits::ChannelLimits& channel, Quantity quantity) {
    return quantity == Quantity::Temperature ? channel.temperature : channel.humidity;
}

void AddNote(AlarmOptions& alarms, const std::string& line) {
    alarms.note += (alarms.note.empty() ? "" : "\n") + line;
}

}  // namespace

bool AlarmOptions::Watching() const {
    for (const auto& channel : settings.channels)
        if (channel.enabled && (channel.temperature.Any() || channel.humidity.Any())) return true;
    return false;
}

AlarmOptions::ChannelLimit ParseChannelLimit(const std::string& option, const std::string& text,
                                             Quantity quantity) {
    const std::vector<std::string> parts = SplitAtColons(text);
    if (parts.size() != 3)
        throw cli::UsageError{option + ": expected CH:LOW:HIGH, got '" + text + "'"};
    AlarmOptions::ChannelLimit limit;
    limit.channel = cli::ParseChannelOption(option + " channel", parts[0]);
    limit.quantity = quantity;
    limit.limits.low = Bound(option + " lower limit", parts[1]);
    limit.limits.high = Bound(option + " upper limit", parts[2]);
    if (!limit.limits.Any())
        throw cli::UsageError{option + ": '" + text + "' gives neither a lower nor an upper limit"};
    if (const std::string problem = alarm_limits::LimitsProblem(limit.limits); !problem.empty())
        throw cli::UsageError{option + " " + text + ": " + problem};
    return limit;
}

double ParseOnAlarmTimeout(const std::string& option, const std::string& text) {
    const double seconds = cli::ParseNumber(option, text);
    if (!(seconds > 0) || seconds > 86400)
        throw cli::UsageError{option + ": expected seconds above 0 up to 86400, got '" + text +
                              "'"};
    return seconds;
}

void ParseHysteresis(const std::string& option, const std::string& text, AlarmOptions& alarms) {
    const std::vector<std::string> parts = SplitAtColons(text);
    if (parts.size() > 2) throw cli::UsageError{option + ": expected T or T:H, got '" + text + "'"};
    alarms.temperatureHysteresis = HysteresisValue(option, parts[0]);
    if (parts.size() == 2) alarms.humidityHysteresis = HysteresisValue(option, parts[1]);
}

void ComposeAlarmSettings(AlarmOptions& alarms, bool wetGiven) {
    alarm_limits::LimitsSettings& settings = alarms.settings;
    if (!alarms.limitsFile.empty()) {
        const FileResult read = alarm_limits::ReadLimitsFile(alarms.limitsFile, false, settings);
        if (!read.ok) throw cli::UsageError{"--limits: " + read.TextFor(alarms.limitsFile)};
    }
    // Limits of the file that can never fire, unless the command line
    // switches their channel on with limits of its own.
    std::string notEnabled;
    for (const int k : alarm_limits::ChannelsSetButNotEnabled(settings)) {
        bool named = false;
        for (const AlarmOptions::ChannelLimit& given : alarms.given) named |= given.channel == k;
        if (!named) notEnabled += (notEnabled.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    if (!notEnabled.empty())
        AddNote(alarms, alarms.limitsFile + ": limits of channel " + notEnabled +
                            " are set but not enabled");
    for (const AlarmOptions::ChannelLimit& given : alarms.given) {
        if (given.quantity == Quantity::Humidity && !wetGiven)
            throw cli::UsageError{"--alarm-humidity needs the wet-bulb channel (--wet)"};
        alarm_limits::ChannelLimits& channel =
            settings.channels[static_cast<std::size_t>(given.channel)];
        if (!channel.enabled) channel = {};
        channel.enabled = true;
        LimitsOf(channel, given.quantity) = given.limits;
    }
    if (alarms.temperatureHysteresis)
        settings.hysteresis.temperature = *alarms.temperatureHysteresis;
    if (alarms.humidityHysteresis) settings.hysteresis.humidity = *alarms.humidityHysteresis;
    if (wetGiven) return;
    std::string dropped;
    for (std::size_t k = 0; k < settings.channels.size(); ++k) {
        alarm_limits::ChannelLimits& channel = settings.channels[k];
        if (!channel.enabled || !channel.humidity.Any()) continue;
        channel.humidity = {};
        dropped += (dropped.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    if (!dropped.empty())
        AddNote(alarms, alarms.limitsFile + ": the humidity limits of channel " + dropped +
                            " are not watched without --wet");
}
