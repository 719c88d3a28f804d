#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "acquisitionrun.h"
#include "commandline.h"
#include "commands.h"
#include "comport.h"
#include "measurementfile.h"
#include "monitorjournal.h"
#include "notice.h"
#include "speedlist.h"
#include "spreadsheetexport.h"
#include "tickpacer.h"

namespace {

constexpr const char* kMonitorHelp =
    R"(Usage: klv7306 monitor --port P [options]

Polls the instrument for its current values once per polling period (the
live program's acquisition run) and prints each stored sample as one line:
local date and time, then the ten temperatures ("-" for a channel the
instrument did not report). Posted messages go to standard error.

The run ends after K samples, on Ctrl+C, SIGTERM or SIGHUP (a dropped ssh
session), when standard output is closed, after ten failed reads in a row or
when the store (86400 samples) is full; then the files are written. Every
stored sample also goes to a journal at once, so a run killed outright loses
nothing: "klv7306 recover JOURNAL --kr FILE" turns it into the files. The
journal is deleted once the files are written.

  --port P        COM1..COM10 or a device path
  --speed RATE    line speed in bit/s, from 600 to 256000 (default 9600)
  --period S      polling period in whole seconds, at least 1 (default 1)
  --samples K     stop after K stored samples (default: no limit)
  --kr FILE       write a measurement file (.kr) with all ten channels
  --csv FILE      write the spreadsheet export
  --journal FILE  the journal (default: FILE.kr.journal beside --kr, else
                  beside --csv); an existing file is never overwritten
  --no-journal    keep no journal
  --wet CHANNEL   wet-bulb channel 1..10 for the humidity (default 10)
  --coef A        psychrometric coefficient (default 0.7)
  --pressure HPA  atmospheric pressure in hPa (default 1000)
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
    float coefficient = 0.7f;
    float pressure = 1000.0f;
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
        } else if (option == "--coef") {
            o.coefficient =
                static_cast<float>(cli::ParseNumber(option, cli::OptionValue(argc, argv, i)));
        } else if (option == "--pressure") {
            o.pressure =
                static_cast<float>(cli::ParseNumber(option, cli::OptionValue(argc, argv, i)));
            if (!(o.pressure > 0)) throw cli::UsageError{"--pressure must be above 0"};
        } else {
            throw cli::UsageError{"unknown argument '" + option + "'"};
        }
    }
    if (o.port.empty()) throw cli::UsageError{"--port is required"};
    return o;
}

// "2026-12-15 09:05:03" in local time; the stamp's 32 bits read as unsigned.
std::string LocalDateTime(std::int32_t stamp) {
    std::time_t t = static_cast<std::time_t>(static_cast<std::uint32_t>(stamp));
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// False once standard output is closed (a pipe's reader gone).
bool PrintSample(const CTarvikDoc& doc, const Readings& readings, int slot) {
    std::string line = LocalDateTime(doc.TimeStamps()[slot]);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        char value[64] = "-";
        if (readings.presentMask & (1u << k))
            std::snprintf(value, sizeof value, "%.4f", doc.Temperatures(k)[slot]);
        line += '\t';
        line += value;
    }
    return std::printf("%s\n", line.c_str()) >= 0 && std::fflush(stdout) == 0;
}

// Writes the files asked for; false when one of them failed.
bool WriteFiles(const MonitorOptions& o, const CTarvikDoc& doc) {
    bool ok = true;
    auto report = [&](const char* what, const std::string& path, const FileResult& result) {
        if (result.ok) {
            std::cerr << what << ' ' << path << ": " << doc.SampleCount() << " samples\n";
        } else {
            std::cerr << what << ' ' << path << ": " << result.message << '\n';
            ok = false;
        }
    };
    if (!o.krFile.empty())
        report("Measurement file", o.krFile,
               measurement_file::Save(o.krFile, doc, kAllChannelsMask));
    if (!o.csvFile.empty())
        report("Spreadsheet file", o.csvFile, spreadsheet_export::Export(o.csvFile, doc));
    return ok;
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
    ProgramState program;
    program.onPost = [](const std::string& line, ProgramState::Severity) {
        std::cerr << line << '\n';
    };
    StderrNotice notice;
    CComPort port(notice, PrintToStderr);
    CIniFile iniFile;
    AcquisitionRun run(doc, settings, readings, program, port, iniFile, notice,
                       SystemClock::Instance());

    CaptureJournal journal;
    const std::string journalPath =
        monitor_journal::PathFor(o.journalFile, o.noJournal, o.krFile, o.csvFile);
    if (!journalPath.empty() && !monitor_journal::Start(journal, journalPath))
        return cli::kExitFailure;

    long stored = 0;
    bool outputClosed = false;
    run.onSampleStored = [&](int slot) {
        journal.AppendSample(doc, slot, readings.presentMask);
        if (!outputClosed) outputClosed = !PrintSample(doc, readings, slot);
        ++stored;
    };

    if (!run.Start(o.port, SpeedText(o.speedIndex))) return cli::kExitFailure;
    TickPacer pacer{std::chrono::milliseconds(AcquisitionRun::kTickMs)};
    TickPacer::CatchStopSignals();
    while (run.Running() && pacer.Wait()) {
        run.Tick();
        journal.PushIfDue();
        if (o.samples > 0 && stored >= o.samples && run.Running()) run.Stop();
        if (outputClosed && run.Running()) run.Stop();
    }
    if (run.Running()) run.Stop();  // a stop signal
    journal.Flush();

    bool linkLost = run.FailureCount() >= AcquisitionRun::kFailureLimit;
    bool filesWritten = WriteFiles(o, doc);
    monitor_journal::Finish(journal, filesWritten);
    if (outputClosed)
        std::cerr << "Standard output was closed: the run stopped after " << stored << " samples\n";
    return (linkLost || !filesWritten || outputClosed) ? cli::kExitFailure : 0;
}
