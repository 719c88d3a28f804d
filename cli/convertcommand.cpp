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

struct ConvertOptions {
    std::string files[2];  // IN.kr, OUT.csv
    int count = 0;
    bool help = false;
};

using Value = const std::string&;

constexpr cli::OptionEntry<ConvertOptions> kConvertOptions[] = {
    cli::kHelpEntry<ConvertOptions>,
};

void TakeFile(ConvertOptions& o, Value word) {
    if (o.count == 2) throw cli::UsageError{"expected two files, got more"};
    o.files[o.count++] = word;
}

ConvertOptions ParseConvertArguments(int argc, char** argv) {
    ConvertOptions o;
    cli::ReadOptions<ConvertOptions>(argc, argv, kConvertOptions, o, TakeFile);
    if (!o.help && o.count != 2) throw cli::UsageError{"expected IN.kr and OUT.csv"};
    return o;
}

}  // namespace

int RunConvertCommand(int argc, char** argv) {
    const ConvertOptions o = ParseConvertArguments(argc, argv);
    if (cli::ShowHelp(o.help, kConvertHelp)) return 0;
    const std::string* files = o.files;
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
