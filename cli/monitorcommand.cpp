#include <chrono>
#include <cstdio>
#include <iostream>

#include "acquisitionrun.h"
#include "commandline.h"
#include "commands.h"
#include "comport.h"
#include "consolenotice.h"
#include "linkkeeper.h"
#include "monitorfiles.h"
#include "monitorjournal.h"
#include "sampleoutput.h"
#include "speedlist.h"
#include "storerotation.h"
#include "tickpacer.h"

namespace {

constexpr const char* kMonitorHelp =
    R"(Usage: klv7306 monitor --port P [options]

Polls the instrument for its current values once per polling period (the
live program's acquisition run) and prints each stored sample on standard
output. Posted messages and notices go to standard error.

The run ends after K samples, on Ctrl+C, SIGTERM or SIGHUP (a dropped ssh
session), when standard output is closed, after ten failed reads in a row
(unless --reconnect) or when the store (86400 samples) is full (unless
--rotate); then the files are written. Every stored sample also goes to a
journal at once, so a run killed outright loses nothing: "klv7306 recover
JOURNAL --kr FILE" turns it into the files. The journal is deleted once the
files are written.

  --port P        COM1..COM10 (any case) or a device path
  --speed RATE    line speed in bit/s, from 600 to 256000 (default 9600)
  --period S      polling period in whole seconds, at least 1 (default 1)
  --samples K     stop after K stored samples (default: no limit)
  --kr FILE       write a measurement file (.kr) with all ten channels
  --csv FILE      write the spreadsheet export
  --journal FILE  the journal (default: FILE.kr.journal beside --kr, else
                  beside --csv); an existing file is never overwritten
  --no-journal    keep no journal
  --wet CHANNEL   wet-bulb channel 1..10; prints the humidities too
  --coef A        psychrometric coefficient (default 0.7)
  --pressure HPA  atmospheric pressure in hPa (default 1000)
  --format F      text (default): local date and time, ten temperatures
                  ("-" where none) and with --wet ten humidities, by tabs;
                  influx: InfluxDB line protocol, one line per channel,
                  measurement klv7306, tags channel and device, fields
                  temperature and with --wet humidity, time in epoch ns;
                  log lines then start with E!, W! or I! (for Telegraf)
  --name NAME     the device tag (default: the port as given)
  --reconnect     keep going when the instrument stops answering or the
                  adapter disappears: reopen the port every 3 s, go on
                  storing where it stopped
  --rotate        save the files and start a new store when the local day
                  changes or the store is full, as FILE-YYYY-MM-DD.kr/.csv
  --help          this text

Exit status 0 when the run ended by --samples, a signal or a full store and
the files were written; 1 when the port could not be opened, the instrument
stopped answering, standard output was closed, a file could not be written or
the journal could not be created; 2 for wrong arguments.
)";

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
    cli::OutputFormat format = cli::OutputFormat::Text;
    std::string name;
    bool reconnect = false;
    bool rotate = false;
    bool help = false;
};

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
            o.coefficient =
                static_cast<float>(cli::ParseNumber(option, cli::OptionValue(argc, argv, i)));
        } else if (option == "--pressure") {
            o.pressure =
                static_cast<float>(cli::ParseNumber(option, cli::OptionValue(argc, argv, i)));
            if (!(o.pressure > 0)) throw cli::UsageError{"--pressure must be above 0"};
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
    o.name = cli::DeviceTag(o.name, o.port);
    if (o.rotate && o.krFile.empty() && o.csvFile.empty())
        throw cli::UsageError{"--rotate needs --kr or --csv"};
    return o;
}

}  // namespace

int RunMonitorCommand(int argc, char** argv) {
    MonitorOptions o = ParseMonitorArguments(argc, argv);
    if (o.help) {
        std::cout << kMonitorHelp;
        return 0;
    }

    CTarvikDoc doc;
    AcquisitionSettings settings;
    settings.pollingPeriod = o.period;
    settings.wetChannel = o.wetChannel;
    settings.coefficient = o.coefficient;
    settings.pressure = o.pressure;
    Readings readings;
    ConsoleLog log;
    log.UseTelegrafMarks(o.format == cli::OutputFormat::Influx);
    bool quiet = false;
    ProgramState program;
    program.onPost = [&](const std::string& line, ProgramState::Severity severity) {
        if (quiet) return;
        log.Write(severity == ProgramState::Severity::Error     ? ConsoleLog::Level::Error
                  : severity == ProgramState::Severity::Warning ? ConsoleLog::Level::Warning
                                                                : ConsoleLog::Level::Info,
                  line);
    };
    ConsoleNotice notice(log);
    CComPort port(notice, log.ErrorSink());
    CIniFile iniFile;
    AcquisitionRun run(doc, settings, readings, program, port, iniFile, notice,
                       SystemClock::Instance());

    CaptureJournal journal;
    const std::string journalPath =
        monitor_journal::PathFor(o.journalFile, o.noJournal, o.krFile, o.csvFile);
    cli::RefuseSameFile({{"--kr", o.krFile}, {"--csv", o.csvFile}, {"--journal", journalPath}});
    if (!journalPath.empty() && !monitor_journal::Start(journal, journalPath))
        return cli::kExitFailure;

    const SampleOutput output{o.format, o.name, o.wetGiven};
    StoreRotation rotation(o.krFile, o.csvFile, log);
    long stored = 0;
    bool outputClosed = false;
    run.onSampleStored = [&](int slot) {
        if (o.rotate) {
            const int before = slot;
            slot = rotation.OnSampleStored(doc, slot);
            // The day's files now hold what the journal held.
            if (slot != before && !rotation.Failed()) journal.MarkSaved();
        }
        journal.AppendSample(doc, slot, readings.presentMask);
        if (!outputClosed) {
            const std::string lines = output.Lines(doc, readings.presentMask, slot);
            outputClosed = std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() ||
                           std::fflush(stdout) != 0;
        }
        ++stored;
    };

    const std::string speedText = SpeedText(o.speedIndex);
    LinkKeeper keeper(run, o.port, speedText, std::chrono::seconds(3), log);
    keeper.setQuiet = [&](bool on) { quiet = notice.quiet = on; };
    if (!run.Start(o.port, speedText)) {
        if (!o.reconnect) return cli::kExitFailure;
        keeper.LinkLost(LinkKeeper::SteadyClock::now());
    }
    TickPacer pacer{std::chrono::milliseconds(AcquisitionRun::kTickMs)};
    TickPacer::CatchStopSignals();
    while ((run.Running() || keeper.Reconnecting()) && pacer.Wait()) {
        run.Tick();
        journal.PushIfDue();
        if ((o.samples > 0 && stored >= o.samples) || outputClosed) {
            if (run.Running()) run.Stop();
            break;
        }
        if (o.reconnect) keeper.Check(LinkKeeper::SteadyClock::now());
    }
    if (run.Running()) run.Stop();  // a stop signal
    journal.Flush();

    bool linkLost = !o.reconnect && run.FailureCount() >= AcquisitionRun::kFailureLimit;
    bool filesWritten = o.rotate ? rotation.SaveStore(doc) && !rotation.Failed()
                                 : WriteMonitorFiles(o.krFile, o.csvFile, doc, log);
    monitor_journal::Finish(journal, filesWritten);
    if (outputClosed)
        log.Error("Standard output was closed: the run stopped after " + std::to_string(stored) +
                  " samples");
    return (linkLost || !filesWritten || outputClosed) ? cli::kExitFailure : 0;
}
