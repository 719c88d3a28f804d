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

}  // namespace

MonitorOptions ParseMonitorArguments(int argc, char** argv) {
    MonitorOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            o.help = true;
            return o;
        } else if (option == "--port") {
            o.port = cli::OptionValue(argc, argv, i);
        } else if (option == "--speed") {
            o.speedIndex = cli::SpeedIndexOf(cli::OptionValue(argc, argv, i));
        } else if (option == "--period") {
            o.period = static_cast<int>(
                cli::ParseInteger(option, cli::OptionValue(argc, argv, i), 1, 86400));
        } else if (option == "--samples") {
            o.samples =
                cli::ParseInteger(option, cli::OptionValue(argc, argv, i), 1, CTarvikDoc::kSlots);
        } else if (option == "--kr") {
            o.krFile = cli::OptionValue(argc, argv, i);
        } else if (option == "--csv") {
            o.csvFile = cli::OptionValue(argc, argv, i);
        } else if (option == "--journal") {
            o.journalFile = cli::OptionValue(argc, argv, i);
        } else if (option == "--no-journal") {
            o.noJournal = true;
        } else if (option == "--wet") {
            o.wetChannel = static_cast<int>(
                               cli::ParseInteger(option, cli::OptionValue(argc, argv, i), 1, 10)) -
                           1;
            o.wetGiven = true;
        } else if (option == "--coef") {
            o.coefficient = SingleNumber(option, cli::OptionValue(argc, argv, i));
        } else if (option == "--pressure") {
            const std::string text = cli::OptionValue(argc, argv, i);
            const double hpa = cli::ParseNumber(option, text);
            if (!(hpa >= kLowestPressure && hpa <= kHighestPressure))
                throw cli::UsageError{"--pressure: expected hPa from 300 to 1100, got '" + text +
                                      "'"};
            o.pressure = static_cast<float>(hpa);
        } else if (option == "--format") {
            o.format = cli::ParseOutputFormat(cli::OptionValue(argc, argv, i));
        } else if (option == "--name") {
            o.name = cli::OptionValue(argc, argv, i);
        } else if (option == "--reconnect") {
            o.reconnect = true;
        } else if (option == "--rotate") {
            o.rotate = true;
        } else {
            throw cli::UsageError{"unknown argument '" + option + "'"};
        }
    }
    if (o.port.empty()) throw cli::UsageError{"--port is required"};
    o.name = cli::DeviceTag(o.name, cli::CanonicalPortName(o.port));
    if (o.rotate && o.krFile.empty() && o.csvFile.empty())
        throw cli::UsageError{"--rotate needs --kr or --csv"};
    // One file under two names would be written over itself.
    cli::RefuseSameFile(
        {{"--kr", o.krFile},
         {"--csv", o.csvFile},
         {"--journal", monitor_journal::PathFor(o.journalFile, o.noJournal, o.krFile, o.csvFile)}});
    return o;
}
