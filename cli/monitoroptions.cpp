#include "monitoroptions.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "devicetag.h"
#include "humidityoptions.h"
#include "monitorjournal.h"
#include "tarvikdoc.h"

namespace {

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
         o.wetChannel = cli::ParseChannelOption(option, v);
         o.wetGiven = true;
     }},
    {"--coef", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.coefficient = ParseCoefficientOption(option, v);
     }},
    {"--pressure", "", true,
     [](MonitorOptions& o, Value option, Value v) { o.pressure = ParsePressureOption(option, v); }},
    {"--ice-bulb", "", false, [](MonitorOptions& o, Value, Value) { o.iceBulb = true; }},
    {"--correction", "", true,
     [](MonitorOptions& o, Value option, Value v) { ParseCorrection(option, v, o.corrections); }},
    {"--corrections", "", true, [](MonitorOptions& o, Value, Value v) { o.corrections.file = v; }},
    {"--csv-utf8", "", true, [](MonitorOptions& o, Value, Value v) { o.csvUtf8File = v; }},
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
    {"--mqtt", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         mqtt_options::ParseBroker(option, v, o.mqtt);
     }},
    {"--mqtt-prefix", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.mqtt.prefix = mqtt_options::ParsePrefix(option, v);
     }},
    {"--mqtt-discovery", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         o.mqtt.discoveryPrefix = mqtt_options::ParsePrefix(option, v);
     }},
    {"--no-mqtt-discovery", "", false,
     [](MonitorOptions& o, Value, Value) { o.mqtt.discovery = false; }},
    {"--mqtt-user", "", true, [](MonitorOptions& o, Value, Value v) { o.mqtt.user = v; }},
    {"--mqtt-password-file", "", true,
     [](MonitorOptions& o, Value, Value v) { o.mqtt.passwordFile = v; }},
    // Refused with the reason; the word after it is never echoed.
    {"--mqtt-password", "", false,
     [](MonitorOptions&, Value, Value) {
         throw cli::UsageError{
             "--mqtt-password: a password on the command line is seen by every user of the "
             "machine; give it in KLV_MQTT_PASSWORD or --mqtt-password-file"};
     }},
    {"--mqtt-tls", "", false, [](MonitorOptions& o, Value, Value) { o.mqtt.tls = true; }},
    {"--mqtt-cafile", "", true, [](MonitorOptions& o, Value, Value v) { o.mqtt.caFile = v; }},
    {"--mqtt-required", "", false, [](MonitorOptions& o, Value, Value) { o.mqtt.required = true; }},
    {"--listen", "", true,
     [](MonitorOptions& o, Value option, Value v) {
         std::string error;
         o.listen = web::ParseListenAddress(v, &error);
         if (!o.listen) throw cli::UsageError{option + ": " + v + ": " + error};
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
    mqtt_options::Complete(o.mqtt, std::getenv("KLV_MQTT_PASSWORD"));
    ComposeCorrections(o.corrections);
    if (!o.csvUtf8File.empty() && o.Rotates())
        throw cli::UsageError{
            "--csv-utf8 is written once, at the end of the run: not with "
            "--rotate or --format influx"};
    if (o.rotate && o.krFile.empty() && o.csvFile.empty())
        throw cli::UsageError{"--rotate needs --kr or --csv"};
    // One file under two names would be written over itself.
    cli::RefuseSameFile(
        {{"--kr", o.krFile},
         {"--csv", o.csvFile},
         {"--csv-utf8", o.csvUtf8File},
         {"--journal", monitor_journal::PathFor(o.journalFile, o.noJournal, o.krFile, o.csvFile)}});
    return o;
}
