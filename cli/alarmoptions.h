#pragma once

#include <optional>
#include <string>
#include <vector>

#include "alarmmonitor.h"
#include "limitsfile.h"

// The alarm options of `klv7306 monitor`: --limits FILE (Tarvik's
// Limits.ini), --alarm and --alarm-humidity CH:LOW:HIGH on top of it for
// their channel, --hysteresis T[:H] and the --on-alarm command.
struct AlarmOptions {
    // One --alarm or --alarm-humidity as given.
    struct ChannelLimit {
        int channel = 0;  // 0..9
        alarm_limits::Quantity quantity = alarm_limits::Quantity::Temperature;
        alarm_limits::Limits limits;
    };

    std::string limitsFile;
    std::vector<ChannelLimit> given;  // in the order given; a later one for a channel wins
    std::optional<double> temperatureHysteresis;  // none: the file's, else the default
    std::optional<double> humidityHysteresis;
    std::string onAlarm;         // the command; empty: none
    double onAlarmTimeout = 60;  // seconds the command may run before it is stopped

    // The limits in force, made by ComposeAlarmSettings once every argument
    // is read, and what the log should say of them at the start (a
    // warning, a line each).
    alarm_limits::LimitsSettings settings;
    std::string note;
    // Whether any channel has a limit: without one nothing of the run changes.
    bool Watching() const;
};

// "CH:LOW:HIGH" (either bound may be empty, not both); throws cli::UsageError.
AlarmOptions::ChannelLimit ParseChannelLimit(const std::string& option, const std::string& text,
                                             alarm_limits::Quantity quantity);
// The --on-alarm command's time limit in seconds: a number above 0 (a
// fraction too); throws cli::UsageError.
double ParseOnAlarmTimeout(const std::string& option, const std::string& text);
// "T" or "T:H", neither negative; T alone leaves the humidity's hysteresis.
void ParseHysteresis(const std::string& option, const std::string& text, AlarmOptions& alarms);

// Reads --limits (a failure is a usage error naming the file) and puts the
// command line's limits and hysteresis on top; a channel switched off in
// the file and named on the command line has the command line's limits
// alone. Humidity limits need the wet channel: given on the command line
// without --wet they are refused; from the file they are dropped, and the
// note says so. So it does of limits in the file that are not enabled.
void ComposeAlarmSettings(AlarmOptions& alarms, bool wetGiven);
