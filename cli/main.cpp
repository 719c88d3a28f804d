#include <csignal>
#include <cstring>
#include <iostream>
#include <string_view>

#include "commandline.h"
#include "commands.h"
#include "maker.h"
#include "standarddescriptors.h"

namespace {
constexpr const char* kToolHelp =
    R"(Usage: klv7306 COMMAND [options]

The КЛВ 7306 thermometer from the command line.

Commands:
  archive   read a range of the instrument's archive into a spreadsheet file
  monitor   poll the current values, print them, save .kr and/or .csv files
  convert   turn a measurement file (.kr) into a spreadsheet file
  ports     list the serial devices and port names; --link names a port
  recover   turn the journal of an interrupted run into .kr and/or .csv files
  stats     minimum, maximum, mean, deviation and MKT of a measurement file

Numbers take a decimal point or a decimal comma (0.7 or 0,7), no exponent.
Ports are COM1..COM10, in any case (symlinks in $KLV7306_PORTS_DIR, default
~/.config/klv7306/ports, else /dev/ttyS0..9) or device paths.
"klv7306 COMMAND --help" tells more about each command; "klv7306 --version"
shows the version.
)";
// Whether the command line asks for --format influx, in either spelling.
bool AsksForLineProtocol(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--format=influx" ||
            (argument == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "influx"))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    EnsureStandardDescriptors();
    // Past a file-size limit a write then fails with EFBIG and takes the
    // ordinary error path (message, temporary file removed) instead of the
    // signal ending the tool on the spot.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        std::cerr << kToolHelp;
        return cli::kExitUsage;
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kToolHelp;
        return 0;
    }
    if (command == "--version") {
        std::cout << "klv7306 " KLV_TOOLS_VERSION "\n";
        return 0;
    }
    try {
        if (command == "archive") return RunArchiveCommand(argc - 1, argv + 1);
        if (command == "monitor") return RunMonitorCommand(argc - 1, argv + 1);
        if (command == "convert") return RunConvertCommand(argc - 1, argv + 1);
        if (command == "ports") return RunPortsCommand(argc - 1, argv + 1);
        if (command == "recover") return RunRecoverCommand(argc - 1, argv + 1);
        if (command == "stats") return RunStatsCommand(argc - 1, argv + 1);
        std::cerr << "klv7306: unknown command '" << command << "'\n\n" << kToolHelp;
        return cli::kExitUsage;
    } catch (const cli::UsageError& error) {
        // Asked for line protocol, the log is read by Telegraf: every line
        // of it carries a mark, wrong arguments included.
        const char* mark = AsksForLineProtocol(argc, argv) ? "E! " : "";
        std::cerr << mark << "klv7306 " << command << ": " << error.text << '\n'
                  << mark << "Try 'klv7306 " << command << " --help'.\n";
        return cli::kExitUsage;
    }
}
