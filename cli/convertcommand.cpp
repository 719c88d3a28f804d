#include <iostream>

#include "commandline.h"
#include "commands.h"
#include "measurementfile.h"
#include "spreadsheetexport.h"

namespace {
constexpr const char* kConvertHelp =
    R"(Usage: klv7306 convert IN.kr OUT.csv

Writes the spreadsheet export of a measurement file: the same bytes the live
program's export writes for the same samples. IN.kr must be a regular file,
and OUT.csv another file than IN.kr (exit 2 when both name one file).
)";
}  // namespace

int RunConvertCommand(int argc, char** argv) {
    std::string files[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kConvertHelp;
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-')
            throw cli::UsageError{"unknown argument '" + arg + "'"};
        if (count == 2) throw cli::UsageError{"expected two files, got more"};
        files[count++] = arg;
    }
    if (count != 2) throw cli::UsageError{"expected IN.kr and OUT.csv"};
    cli::RefuseSameFile({{"IN.kr", files[0]}, {"OUT.csv", files[1]}});

    CTarvikDoc doc;
    FileResult opened = measurement_file::Open(files[0], doc, SystemClock::Instance());
    if (!opened.ok) {
        std::cerr << cli::FileFailureText(files[0], opened) << '\n';
        return cli::kExitFailure;
    }
    FileResult exported = spreadsheet_export::Export(files[1], doc);
    if (!exported.ok) {
        std::cerr << cli::FileFailureText(files[1], exported) << '\n';
        return cli::kExitFailure;
    }
    return 0;
}
