#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "archiverun.h"
#include "commandline.h"
#include "commands.h"
#include "comport.h"
#include "notice.h"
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
  --out FILE      output file (default Arhive.csv)
  --help          this text

Exit status 0 when the archive was read to the end; 1 with the run's
message on standard error otherwise; 2 for wrong arguments.
)";

ArchiveSettings ParseArchiveArguments(int argc, char** argv, bool* help) {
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
        } else {
            throw cli::UsageError{"unknown argument '" + option + "'"};
        }
    }
    if (!havePort) throw cli::UsageError{"--port is required"};
    return settings;
}

}  // namespace

int RunArchiveCommand(int argc, char** argv) {
    bool help = false;
    ArchiveSettings settings = ParseArchiveArguments(argc, argv, &help);
    if (help) {
        std::cout << kArchiveHelp;
        return 0;
    }

    StderrNotice notice;
    CComPort port(notice, PrintToStderr);
    ArchiveRun run(port, notice);
    if (!run.Start(settings)) {
        // The port's own notice names the port; the status adds the verdict.
        if (run.Outcome() == ArchiveOutcome::PortError) std::cerr << run.Status() << '\n';
        return cli::kExitFailure;
    }
    const bool showProgress = isatty(STDERR_FILENO);
    TickPacer pacer{std::chrono::milliseconds(ArchiveRun::kTickMs)};
    TickPacer::CatchStopSignals();
    while (run.Busy() && pacer.Wait()) {
        run.Tick();
        if (showProgress)
            std::fprintf(stderr, "\r%3d %%  %s", run.Progress(), run.Status().c_str());
    }
    if (showProgress) std::fputc('\n', stderr);
    if (run.Busy()) {
        run.Interrupt();  // writes the time group still pending
        std::cerr << "Interrupted; " << run.LinesWritten() << " lines kept in " << settings.fileName
                  << '\n';
        return cli::kExitFailure;
    }
    if (run.Outcome() == ArchiveOutcome::Finished) {
        if (!showProgress) std::cerr << run.Status() << '\n';
        return 0;
    }
    // A lost link has been told by the notice in the same words.
    if (run.Outcome() != ArchiveOutcome::LinkError) std::cerr << run.Status() << '\n';
    return cli::kExitFailure;
}
