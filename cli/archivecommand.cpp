#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "archivelines.h"
#include "archiverun.h"
#include "commandline.h"
#include "commands.h"
#include "comport.h"
#include "consolenotice.h"
#include "devicetag.h"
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
  --name NAME     the device tag (default: the port, COMn in capitals)
  --fast          send the next request as soon as a reply is in (or its
                  read time-out has passed) instead of on the next 100 ms
                  tick: the archive at the speed of the line
  --tz ZONE       the zone of the instrument's clock, e.g. Europe/Moscow
                  (default: the machine's local time)
  --help          this text

Exit status 0 when the archive was read to the end; 1 with the run's
message on standard error otherwise; 2 for wrong arguments.
)";

struct LineOptions {
    cli::OutputFormat format = cli::OutputFormat::Text;
    std::string name;
    std::string port;
    std::string zone;
    bool outGiven = false;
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

// A zone the C library knows: a name of the zone database or a POSIX rule.
bool KnownZone(const std::string& zone) {
    if (zone.empty() || zone.find("..") != std::string::npos) return false;
    const bool rule = zone.find_first_of("0123456789") != std::string::npos && zone[0] != '/';
    return rule || std::filesystem::exists("/usr/share/zoneinfo/" + zone);
}

ArchiveSettings ParseArchiveArguments(int argc, char** argv, bool* help, LineOptions* lines) {
    ArchiveSettings settings;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            *help = true;
            return settings;
        } else if (option == "--port") {
            std::string port = cli::OptionValue(argc, argv, i);
            // The last --port counts: a COMn by its index, anything else as a path.
            const auto index = cli::PortIndexOf(port);
            settings.portName = index ? std::string() : port;
            if (index) settings.portIndex = *index;
            havePort = !port.empty();
            lines->port = port;
        } else if (option == "--speed") {
            settings.speedIndex = cli::SpeedIndexOf(cli::OptionValue(argc, argv, i));
        } else if (option == "--device") {
            std::string device = cli::OptionValue(argc, argv, i);
            if (device == "7306")
                settings.device = ArchiveDevice::Klv7306;
            else if (device == "7306-8")
                settings.device = ArchiveDevice::Klv7306_8;
            else
                throw cli::UsageError{"--device: expected 7306 or 7306-8, got '" + device + "'"};
        } else if (option == "--first") {
            settings.firstRecord = static_cast<int>(
                cli::ParseInteger(option, cli::OptionValue(argc, argv, i), 0, 2147483647));
        } else if (option == "--last") {
            settings.lastRecord = static_cast<int>(
                cli::ParseInteger(option, cli::OptionValue(argc, argv, i), 0, 2147483647));
        } else if (option == "--out") {
            settings.fileName = cli::OptionValue(argc, argv, i);
            lines->outGiven = true;
        } else if (option == "--format") {
            lines->format = ParseArchiveFormat(cli::OptionValue(argc, argv, i));
        } else if (option == "--name") {
            lines->name = cli::OptionValue(argc, argv, i);
        } else if (option == "--fast") {
            settings.wholeFrameReads = true;
        } else if (option == "--tz") {
            lines->zone = cli::OptionValue(argc, argv, i);
            if (!KnownZone(lines->zone))
                throw cli::UsageError{"--tz: unknown zone '" + lines->zone + "'"};
        } else {
            throw cli::UsageError{"unknown argument '" + option + "'"};
        }
    }
    if (!havePort) throw cli::UsageError{"--port is required"};
    lines->name = cli::DeviceTag(lines->name, cli::CanonicalPortName(lines->port));
    return settings;
}

}  // namespace

int RunArchiveCommand(int argc, char** argv) {
    bool help = false;
    LineOptions lineOptions;
    ArchiveSettings settings = ParseArchiveArguments(argc, argv, &help, &lineOptions);
    if (help) {
        std::cout << kArchiveHelp;
        return 0;
    }

    const bool influx = lineOptions.format == cli::OutputFormat::Influx;
    ScratchFile scratch;
    ConsoleLog log;
    log.UseTelegrafMarks(influx);
    ConsoleNotice notice(log);
    CComPort port(notice, log.ErrorSink());
    ArchiveRun run(port, notice);
    if (influx) {
        if (!lineOptions.zone.empty()) {
            setenv("TZ", lineOptions.zone.c_str(), 1);
            tzset();
        }
        // The records go to standard output; the spreadsheet file only when
        // asked for, else the run writes a scratch file that goes at the end.
        if (!lineOptions.outGiven) settings.fileName = scratch.Make();
        run.onRecord = [&log, maker = ArchiveLines{settings.device, lineOptions.name}](
                           const std::uint8_t* payload, std::size_t length) {
            bool badTime = false;
            const std::string lines = maker.Lines(payload, length, &badTime);
            if (badTime) log.Warning("a record's time stamp is no date; record left out");
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            std::fflush(stdout);
        };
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
    if (run.Busy()) {
        run.Interrupt();  // writes the time group still pending
        log.Warning("Interrupted; " + std::to_string(run.LinesWritten()) + " lines kept in " +
                    settings.fileName);
        return cli::kExitFailure;
    }
    if (run.Outcome() == ArchiveOutcome::Finished) {
        if (!showProgress) log.Info(run.Status());
        return 0;
    }
    // A lost link has been told by the notice in the same words.
    if (run.Outcome() != ArchiveOutcome::LinkError) log.Error(run.Status());
    return cli::kExitFailure;
}
