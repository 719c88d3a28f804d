#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "archivelines.h"
#include "archiveoutput.h"
#include "archiverun.h"
#include "archivezone.h"
#include "commandline.h"
#include "commands.h"
#include "comport.h"
#include "consolenotice.h"
#include "correctionoptions.h"
#include "devicetag.h"
#include "fileresult.h"
#include "speedlist.h"
#include "tickpacer.h"

namespace {

constexpr const char* kArchiveHelp =
    R"(Usage: klv7306 archive --port P [options]

Reads archive records FIRST..LAST from the instrument, one per exchange, and
writes them grouped by time stamp to a spreadsheet file (the archive reader's
run, same checks and same file bytes).

  --port P        COM1..COM10 (saved to ComPort.ini in the working
                  directory, as the archive reader does) or a device path
  --speed RATE    line speed in bit/s, from 600 to 256000 (default 9600)
  --device D      7306 or 7306-8 (default 7306)
  --first N       first record number (default 0)
  --last M        last record number (default 150)
  --out FILE      output file (default Arhive.csv; with --format influx
                  only when given)
  --format F      file (default): the spreadsheet file; influx: the
                  records as InfluxDB line protocol on standard output,
                  one line per channel value (measurement klv7306, tags
                  channel and device, field temperature) at the record's
                  own time; log lines then start with E!, W! or I!
  --kr FILE       also write the records as a measurement file that
                  Tarvik opens: one sample per time group, at the group's
                  time (local time, or --tz); more than 86399 groups go on
                  in FILE-2.kr, FILE-3.kr, ...; written at the end of the
                  run, also of one cut short (then with what was read).
                  Without --out the spreadsheet file is not kept
  --name NAME     the device tag (default: the port, COMn in capitals)
  --fast          send the next request as soon as a reply is in (or its
                  read time-out has passed) instead of on the next 100 ms
                  tick: the archive at the speed of the line
  --tz ZONE       the zone of the instrument's clock: a zone name such as
                  Europe/Moscow, or a fixed offset UTC+hh[:mm] / UTC-hh[:mm]
                  for a clock that keeps one time all year (default: the
                  machine's local time)
  --corrections FILE
                  apply the calibration corrections of Tarvik's
                  Corrections.ini to the values written (default: none, the
                  values as the instrument stored them)
  --help          this text

Exit status 0 when the archive was read to the end; 1 with the run's
message on standard error otherwise (a run cut short, by Ctrl+C, a lost
line or a failed write to the file or to standard output, names the record
to read on from with --first); 2 for wrong arguments.
)";

struct LineOptions {
    cli::OutputFormat format = cli::OutputFormat::Text;
    std::string name;
    std::string port;
    std::string zone;    // as given
    std::string zoneTz;  // its TZ value
    bool outGiven = false;
    std::string krFile;  // --kr
};

cli::OutputFormat ParseArchiveFormat(const std::string& text) {
    // "file" reads better here; "text" is the same choice.
    return cli::ParseOutputFormat(text == "file" ? "text" : text);
}

// A file of our own in the temporary folder, removed when the command ends.
class ScratchFile {
public:
    std::string Make() {
        const char* folder = std::getenv("TMPDIR");
        std::string name =
            std::string(folder != nullptr && *folder ? folder : "/tmp") + "/klv7306-archive-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) return {};  // the run then says it has no file name
        close(fd);
        path_ = name;
        return path_;
    }
    ~ScratchFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }

private:
    std::string path_;
};

// Told once a run: a record's time that the zone's clock skips in spring.
// An instrument that keeps standard time all year writes such times; its
// clock is read right with the zone's standard offset.
std::string SkippedHourText(std::int64_t record, const ArchiveRecord::TimeStamp& t,
                            const std::string& zone) {
    // t0..t5: second, minute, hour, day, year of the century, month.
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + t[4], t[5], t[3],
                  t[2], t[1], t[0]);
    // After tzset, timezone holds the standard offset, seconds west.
    return "record " + std::to_string(record) + ": " + stamp + " is a time the clock skips in " +
           (zone.empty() ? std::string("local time") : zone) +
           " and is read as the hour before the change; an instrument clock that keeps standard "
           "time all year is read right with --tz " +
           FixedZoneName(-timezone);
}

// --kr: the groups the run read, as a measurement file, whatever ended the
// run; every group left out is said with its record. False when a file
// could not be written.
bool WriteMeasurementFile(const ArchiveRun& run, const std::string& path, ConsoleLog& log) {
    const ArchiveSamples& samples = run.Samples();
    for (const auto& skipped : samples.SkippedGroups()) {
        log.Warning("record " + std::to_string(skipped.record) + " left out of " + path + ": " +
                    (skipped.reason == ArchiveSamples::Skip::NoDate
                         ? "its time stamp is no date"
                         : "its time does not fit the file's 32-bit time stamp (1970 to 2106)"));
    }
    std::vector<std::string> written;
    const FileResult result = samples.Write(path, written);
    std::size_t left = samples.Samples().size();
    for (const std::string& name : written) {
        const std::size_t inFile =
            std::min<std::size_t>(left, static_cast<std::size_t>(ArchiveSamples::kSamplesPerFile));
        left -= inFile;
        log.Info(std::to_string(inFile) + " samples written to " + name);
    }
    if (!result.ok) {
        log.Error(result.TextFor(ArchiveSamples::PartName(path, int(written.size()) + 1)));
        return false;
    }
    return true;
}

// What the command line asks of a run: the archive reader's settings and
// what the tool adds around them.
struct ArchiveArguments {
    ArchiveSettings settings;
    LineOptions lines;
    CorrectionOptions corrections;
    bool help = false;
};

using Entry = cli::OptionEntry<ArchiveArguments>;
using Value = const std::string&;

int RecordNumber(Value option, Value text) {
    return static_cast<int>(cli::ParseInteger(option, text, 0, 2147483647));
}

constexpr Entry kArchiveOptions[] = {
    cli::kHelpEntry<ArchiveArguments>,
    {"--port", "", true,
     [](ArchiveArguments& a, Value, Value port) {
         // The last --port counts: a COMn by its index, anything else as a path.
         const auto index = cli::PortIndexOf(port);
         a.settings.portName = index ? std::string() : port;
         if (index) a.settings.portIndex = *index;
         a.lines.port = port;
     }},
    {"--speed", "", true,
     [](ArchiveArguments& a, Value, Value v) { a.settings.speedIndex = cli::SpeedIndexOf(v); }},
    {"--device", "", true,
     [](ArchiveArguments& a, Value, Value device) {
         if (device == "7306")
             a.settings.device = ArchiveDevice::Klv7306;
         else if (device == "7306-8")
             a.settings.device = ArchiveDevice::Klv7306_8;
         else
             throw cli::UsageError{"--device: expected 7306 or 7306-8, got '" + device + "'"};
     }},
    {"--first", "", true,
     [](ArchiveArguments& a, Value option, Value v) {
         a.settings.firstRecord = RecordNumber(option, v);
     }},
    {"--last", "", true,
     [](ArchiveArguments& a, Value option, Value v) {
         a.settings.lastRecord = RecordNumber(option, v);
     }},
    {"--out", "", true,
     [](ArchiveArguments& a, Value, Value v) {
         a.settings.fileName = v;
         a.lines.outGiven = true;
     }},
    {"--format", "", true,
     [](ArchiveArguments& a, Value, Value v) { a.lines.format = ParseArchiveFormat(v); }},
    {"--name", "", true, [](ArchiveArguments& a, Value, Value v) { a.lines.name = v; }},
    {"--kr", "", true,
     [](ArchiveArguments& a, Value, Value v) {
         if (v.empty()) throw cli::UsageError{"--kr: expected a file name"};
         a.lines.krFile = v;
         a.settings.keepSamples = true;
     }},
    {"--fast", "", false,
     [](ArchiveArguments& a, Value, Value) { a.settings.wholeFrameReads = true; }},
    {"--tz", "", true,
     [](ArchiveArguments& a, Value, Value zone) {
         const auto tz = ArchiveZoneTz(zone);
         if (!tz)
             throw cli::UsageError{"--tz: '" + zone +
                                   "' is no zone name of the zone database nor UTC+hh[:mm]"};
         a.lines.zone = zone;
         a.lines.zoneTz = *tz;
     }},
    {"--corrections", "", true,
     [](ArchiveArguments& a, Value, Value v) { a.corrections.file = v; }},
};

ArchiveArguments ParseArchiveArguments(int argc, char** argv) {
    ArchiveArguments a;
    cli::ReadOptions<ArchiveArguments>(argc, argv, kArchiveOptions, a);
    if (a.help) return a;
    const ArchiveSettings& settings = a.settings;
    if (a.lines.port.empty()) throw cli::UsageError{"--port is required"};
    if (settings.firstRecord > settings.lastRecord)
        throw cli::UsageError{"--first " + std::to_string(settings.firstRecord) +
                              " is above --last " + std::to_string(settings.lastRecord)};
    a.lines.name = cli::DeviceTag(a.lines.name, cli::CanonicalPortName(a.lines.port));
    if (!a.lines.krFile.empty())
        cli::RefuseSameFile({{"--out", a.lines.outGiven ? settings.fileName : std::string()},
                             {"--kr", a.lines.krFile}});
    ComposeCorrections(a.corrections);
    a.settings.corrections = a.corrections.corrections;
    return a;
}

}  // namespace

int RunArchiveCommand(int argc, char** argv) {
    ArchiveArguments arguments = ParseArchiveArguments(argc, argv);
    if (cli::ShowHelp(arguments.help, kArchiveHelp)) return 0;
    ArchiveSettings& settings = arguments.settings;
    const LineOptions& lineOptions = arguments.lines;

    const bool influx = lineOptions.format == cli::OutputFormat::Influx;
    ScratchFile scratch;
    ConsoleLog log;
    log.UseTelegrafMarks(influx);
    ConsoleNotice notice(log);
    CComPort port(log.ErrorSink());
    ArchiveRun run(port, notice);
    ArchiveOutput output(STDOUT_FILENO);
    ArchiveLines maker(settings.device, lineOptions.name);
    if (!settings.corrections.Empty()) {
        maker.corrections = &settings.corrections;
        log.Info("Calibration corrections on channels " +
                 ChannelNumbersText(settings.corrections.CorrectedMask()));
    }
    bool gapTold = false;
    const bool kr = !lineOptions.krFile.empty();
    if (!lineOptions.zoneTz.empty()) {
        setenv("TZ", lineOptions.zoneTz.c_str(), 1);
        tzset();
    }
    // Line protocol or a measurement file without --out: the spreadsheet
    // file is not wanted, the run writes a scratch file that goes at the end.
    if ((influx || kr) && !lineOptions.outGiven) settings.fileName = scratch.Make();
    if (influx) {
        run.onRecord = [&](const std::uint8_t* payload, std::size_t length) {
            const std::int64_t record = run.NextRecord() - 1;
            ArchiveLines::Notes notes;
            const std::string lines = maker.Lines(payload, length, &notes);
            if (notes.badTime) log.Warning("a record's time stamp is no date; record left out");
            if (notes.inGap && !gapTold) {
                gapTold = true;
                log.Warning(SkippedHourText(record, notes.stamp, lineOptions.zone));
            }
            return output.Put(lines, record);
        };
    }
    // The file is opened for writing and appended to record by record: a
    // FIFO would hold the open until a reader came, a device takes nothing.
    if (struct stat status{}; lineOptions.outGiven &&
                              stat(settings.fileName.c_str(), &status) == 0 &&
                              !S_ISREG(status.st_mode)) {
        log.Error(settings.fileName + ": not a regular file");
        return cli::kExitFailure;
    }
    if (!run.Start(settings)) {
        // The port's own notice names the port; the status adds the verdict.
        if (run.Outcome() == ArchiveOutcome::PortError) log.Error(run.Status());
        return cli::kExitFailure;
    }
    const bool showProgress = isatty(STDERR_FILENO);
    TickPacer pacer{std::chrono::milliseconds(ArchiveRun::kTickMs)};
    TickPacer::CatchStopSignals();
    // The fast pace asks again as soon as a reply is in; Ctrl+C still stops it.
    auto nextTick = [&] {
        return settings.wholeFrameReads ? !TickPacer::StopRequested() : pacer.Wait();
    };
    while (run.Busy() && nextTick()) {
        run.Tick();
        if (showProgress)
            std::fprintf(stderr, "\r%3d %%  %s", run.Progress(), run.Status().c_str());
    }
    if (showProgress) std::fputc('\n', stderr);
    const bool interrupted = run.Busy();
    if (interrupted) run.Interrupt();  // writes the time group still pending
    const bool finished = run.Outcome() == ArchiveOutcome::Finished;
    // A run cut short writes what it read, as the spreadsheet file keeps it.
    const bool krWritten = !kr || WriteMeasurementFile(run, lineOptions.krFile, log);
    if (finished) {
        if (!showProgress) log.Info(run.Status());
        return krWritten ? 0 : cli::kExitFailure;
    }
    const std::string readOn = "; read on with --first ";
    if (output.Failed()) {
        log.Error("standard output: " + FileResult::SystemFailure(output.Error()).message + "; " +
                  std::to_string(output.LinesSent()) +
                  " lines went out, the lines of the records from " +
                  std::to_string(output.LostFrom()) + " on were lost" + readOn +
                  std::to_string(output.LostFrom()));
    }
    // What the run kept: the lines that went out, and the file when it is
    // the user's (the scratch file of the line protocol goes at exit).
    const bool usersFile = !(influx || kr) || lineOptions.outGiven;
    std::string kept;
    if (influx) kept = std::to_string(output.LinesSent()) + " lines written to standard output";
    if (usersFile) {
        if (!kept.empty()) kept += ", ";
        kept += std::to_string(run.LinesWritten()) + " lines kept in " + settings.fileName;
    }
    if (kr && krWritten) {
        if (!kept.empty()) kept += ", ";
        kept +=
            std::to_string(run.Samples().Samples().size()) + " samples in " + lineOptions.krFile;
    }
    const std::int64_t resume =
        usersFile ? std::min(run.FileResumeRecord(), run.NextRecord()) : run.NextRecord();
    if (interrupted) {
        log.Warning("Interrupted; " + kept + readOn + std::to_string(resume));
    } else if (run.Outcome() == ArchiveOutcome::WriteError) {
        // The notice named the file and the reason; the status adds the verdict.
        log.Error(run.Status());
        if (usersFile) {
            log.Error(settings.fileName + " holds whole lines up to the record before " +
                      std::to_string(resume) + readOn + std::to_string(resume));
        } else {
            log.Info(kept + readOn + std::to_string(resume));
        }
    } else if (!output.Failed()) {
        // A lost link has been told by the notice in the same words.
        if (run.Outcome() != ArchiveOutcome::LinkError) log.Error(run.Status());
        log.Info(kept + readOn + std::to_string(resume));
    }
    return cli::kExitFailure;
}
