#pragma once

#include <optional>
#include <string>

#include "alarmoptions.h"
#include "commandline.h"
#include "correctionoptions.h"
#include "humidityoptions.h"
#include "listenaddress.h"
#include "mqttoptions.h"
#include "speedlist.h"

// The options of `klv7306 monitor`, as its help text describes them.
struct MonitorOptions {
    std::string port;
    int speedIndex = kDefaultSpeedIndex;
    int period = 1;
    long samples = 0;  // 0: no limit
    std::string krFile;
    std::string csvFile;
    std::string journalFile;
    bool noJournal = false;
    int wetChannel = 9;
    bool wetGiven = false;
    float coefficient = 0.7f;
    float pressure = 1000.0f;
    bool iceBulb = false;  // a wet bulb below 0 °C is iced over
    CorrectionOptions corrections;
    std::string csvUtf8File;  // the plain UTF-8 CSV
    cli::OutputFormat format = cli::OutputFormat::Text;
    std::string name;  // the device tag, filled in by the parser
    bool reconnect = false;
    bool rotate = false;
    bool help = false;
    AlarmOptions alarms;
    MqttOptions mqtt;
    std::optional<web::ListenAddress> listen;  // --listen: the live values over HTTP

    // Line protocol streams without end, for Telegraf: its store rotates as
    // with --rotate instead of ending the run when it is full.
    bool Rotates() const { return rotate || format == cli::OutputFormat::Influx; }
};

// Throws cli::UsageError on a wrong argument.
MonitorOptions ParseMonitorArguments(int argc, char** argv);
