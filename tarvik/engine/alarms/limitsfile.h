#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alarmmonitor.h"
#include "fileresult.h"

// Limits.ini: the alarm limits of every channel and the hysteresis, kept in
// the working folder by Tarvik and read by `klv7306 monitor --limits`.
// Plain UTF-8 text of our own, meant to be read and edited by hand:
//
//   ; comment
//   [Hysteresis]
//   Temperature=0.5
//   Humidity=2
//   [Channel3]
//   Enabled=1
//   TemperatureLow=
//   TemperatureHigh=30
//   HumidityLow=
//   HumidityHigh=60
//
// A value may use a decimal point or a decimal comma; an empty value is no
// limit. Sections and keys left out keep their defaults (no limits, the
// default hysteresis). An unknown section or key, a value that is no
// number, a section given twice, a negative hysteresis or an upper limit
// not above the lower one is refused with the line it stands on, so a
// mistyped limit never passes unnoticed. A UTF-8 byte order mark at the
// start is allowed.
namespace alarm_limits {

inline constexpr const char* kLimitsFile = "Limits.ini";

struct LimitsSettings {
    std::array<ChannelLimits, kChannelCount> channels{};
    Hysteresis hysteresis;

    bool operator==(const LimitsSettings& other) const;
};

// Why a pair of bounds cannot stand (an upper limit not above the lower
// one); empty when it can.
std::string LimitsProblem(const Limits& limits);

// A limit as typed: empty (or spaces only) for no limit, else a plain
// decimal number with a point or a comma ("-5", "30,25"). nullopt when the
// text is neither.
std::optional<std::optional<double>> ParseLimitText(std::string_view text);

// The file's text, and back; ParseLimits sets *error to "line N: reason".
std::string FormatLimits(const LimitsSettings& settings);
std::optional<LimitsSettings> ParseLimits(std::string_view text, std::string* error);

// Reads path into settings: a regular file of at most 64 KiB, opened
// without waiting. A file that is not there gives the defaults when
// missingIsEmpty (Tarvik's start), else a failure (a file named on the
// command line). Failures name the file.
FileResult ReadLimitsFile(const std::string& path, bool missingIsEmpty, LimitsSettings& settings);
// The channels (0..9) with a limit in the file that are not switched on:
// limits that can never fire, worth a warning.
std::vector<int> ChannelsSetButNotEnabled(const LimitsSettings& settings);
// Replaces path as a whole, or leaves it as it was.
FileResult WriteLimitsFile(const std::string& path, const LimitsSettings& settings);

}  // namespace alarm_limits
