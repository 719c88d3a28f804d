#include "monitoroptions.h"

#include <cfloat>
#include <cmath>

#include "devicetag.h"
#include "monitorjournal.h"
#include "tarvikdoc.h"

namespace {

// A number that the engine's single-precision settings hold as a finite value.
float SingleNumber(const std::string& option, const std::string& text) {
    const double value = cli::ParseNumber(option, text);
    if (std::fabs(value) > static_cast<double>(FLT_MAX))
        throw cli::UsageError{option + ": " + text + " is out of range"};
    return static_cast<float>(value);
}

using Entry = cli::OptionEntry<MonitorOptions>;
using Value = const std::string&;

// The options of `klv7306 monitor`; the help text in monitorcommand.cpp
// describes them in this order.
constexpr Entry kMonitorOptions[] = {
    cli::kHelpEntry<MonitorOptions>,
    {"--port", "", true, [](MonitorOptions& o, Value, Value v) { o.port = v; }},
    {"--speed", "", true,
     [](MonitorOptions& o, Value, Value v) { o.speedIndex = cli::SpeedIndexOf(v); }},
    {"--period", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.period = static_cast<int>(cli::ParseInteger(option, v, 1, 86400));
     }},
    {"--samples", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.samples = cli::ParseInteger(option, v, 1, CTarvikDoc::kSlots);
     }},
    {"--kr", "", true, [](MonitorOptions& o, Value, Value v) { o.krFile = v; }},
    {"--csv", "", true, [](MonitorOptions& o, Value, Value v) { o.csvFile = v; }},
    {"--journal", "", true, [](MonitorOptions& o, Value, Value v) { o.journalFile = v; }},
    {"--no-journal", "", false, [](MonitorOptions& o, Value, Value) { o.noJournal = true; }},
    {"--wet", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.wetChannel = static_cast<int>(cli::ParseInteger(option, v, 1, 10)) - 1;
         o.wetGiven = true;
     }},
    {"--coef", "", true,
     [](MonitorOptions& o, Value option, Value v) { o.coefficient = SingleNumber(option, v); }},
    {"--pressure", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         const double hpa = cli::ParseNumber(option, v);
         if (!(hpa >= kLowestPressure && hpa <= kHighestPressure))
             throw cli::UsageError{"--pressure: expected hPa from 300 to 1100, got '" + v + "'"};
         o.pressure = static_cast<float>(hpa);
     }},
    {"--format", "", true,
     [](MonitorOptions& o, Value, Value v) { o.format = cli::ParseOutputFormat(v); }},
    {"--name", "", true, [](MonitorOptions& o, Value, Value v) { o.name = v; }},
    {"--reconnect", "", false, [](MonitorOptions& o, Value, Value) { o.reconnect = true; }},
    {"--rotate", "", false, [](MonitorOptions& o, Value, Value) { o.rotate = true; }},
    {"--alarm", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.alarms.given.push_back(
             ParseChannelLimit(option, v, alarm_limits::Quantity::Temperature));
     }},
    {"--alarm-humidity", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.alarms.given.push_back(ParseChannelLimit(option, v, alarm_limits::Quantity::Humidity));
     }},
    {"--hysteresis", "", true,
     [](MonitorOptions& o, Value option, Value v) { ParseHysteresis(option, v, o.alarms); }},
    {"--limits", "", true, [](MonitorOptions& o, Value, Value v) { o.alarms.limitsFile = v; }},
    {"--on-alarm", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         if (v.empty()) throw cli::UsageError{option + ": the command is empty"};
         o.alarms.onAlarm = v;
     }},
    {"--on-alarm-timeout", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.alarms.onAlarmTimeout = ParseOnAlarmTimeout(option, v);
     }},
};

}  // namespace

MonitorOptions ParseMonitorArguments(int argc, char** argv) {
    MonitorOptions o;
    cli::ReadOptions<MonitorOptions>(argc, argv, kMonitorOptions, o);
    if (o.help) return o;
    if (o.port.empty()) throw cli::UsageError{"--port is required"};
    o.name = cli::DeviceTag(o.name, cli::CanonicalPortName(o.port));
    ComposeAlarmSettings(o.alarms, o.wetGiven);
    if (o.rotate && o.krFile.empty() && o.csvFile.empty())
        throw cli::UsageError{"--rotate needs --kr or --csv"};
    // One file under two names would be written over itself.
    cli::RefuseSameFile(
        {{"--kr", o.krFile},
         {"--csv", o.csvFile},
         {"--journal", monitor_journal::PathFor(o.journalFile, o.noJournal, o.krFile, o.csvFile)}});
    return o;
}
