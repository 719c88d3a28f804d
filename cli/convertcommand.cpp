#include <iostream>

#include "acquisitionsettings.h"
#include "commandline.h"
#include "commands.h"
#include "humidityoptions.h"
#include "measurementfile.h"
#include "monitoroptions.h"
#include "spreadsheetexport.h"
#include "derivedseries.h"
#include "utf8csv.h"

namespace {
constexpr const char* kConvertHelp =
    R"(Usage: klv7306 convert IN.kr OUT.csv [--utf8 [--wet CH [--coef A]
                                 [--pressure HPA] [--ice-bulb]]]

Writes the spreadsheet export of a measurement file: the same bytes the live
program's export writes for the same samples. IN.kr must be a regular file,
and OUT.csv another file than IN.kr (exit 2 when both name one file).

  --utf8          write a plain CSV instead: UTF-8, commas, decimal points,
                  a header "time,channel1,...", the local time in ISO 8601
                  with its offset, then each stored channel's temperature
                  (empty where none); opens as numbers in LibreOffice,
                  pandas and R
  --wet CH        with --utf8: the wet-bulb channel 1..10; every channel
                  gets its relative humidity and dew point columns too
  --coef A        psychrometric coefficient, 0.6 to 0.8 or 1.2 (default 0.7)
  --pressure HPA  atmospheric pressure, 300 to 1100 hPa (default 1000)
  --ice-bulb      a wet bulb below 0 °C is iced over
  --help          this text
)";

struct ConvertOptions {
    std::string files[2];  // IN.kr, OUT.csv
    int count = 0;
    bool help = false;
    bool utf8 = false;
    std::optional<int> wetChannel;
    AcquisitionSettings humidity;  // coefficient, pressure, ice bulb
    bool humiditySettingGiven = false;
};

using Value = const std::string&;

constexpr cli::OptionEntry<ConvertOptions> kConvertOptions[] = {
    cli::kHelpEntry<ConvertOptions>,
    {"--utf8", "", false, [](ConvertOptions& o, Value, Value) { o.utf8 = true; }},
    kWetEntry<ConvertOptions>,
    kCoefficientEntry<ConvertOptions>,
    kPressureEntry<ConvertOptions>,
    kIceBulbEntry<ConvertOptions>,
};

void TakeFile(ConvertOptions& o, Value word) {
    if (o.count == 2) throw cli::UsageError{"expected two files, got more"};
    o.files[o.count++] = word;
}

ConvertOptions ParseConvertArguments(int argc, char** argv) {
    ConvertOptions o;
    cli::ReadOptions<ConvertOptions>(argc, argv, kConvertOptions, o, TakeFile);
    if (!o.help && o.count != 2) throw cli::UsageError{"expected IN.kr and OUT.csv"};
    if (o.wetChannel && !o.utf8) throw cli::UsageError{"--wet goes with --utf8"};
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
        std::cerr << opened.TextFor(files[0]) << '\n';
        return cli::kExitFailure;
    }
    AcquisitionSettings humidity = o.humidity;
    if (o.wetChannel) {
        humidity.wetChannel = *o.wetChannel;
        DeriveHumidities(doc, humidity, 0, doc.SampleCount());
    }
    FileResult exported =
        o.utf8 ? utf8_csv::Export(files[1], doc,
                                  {utf8_csv::StoredChannelMask(doc), o.wetChannel.has_value()})
               : spreadsheet_export::Export(files[1], doc);
    if (!exported.ok) {
        std::cerr << exported.TextFor(files[1]) << '\n';
        return cli::kExitFailure;
    }
    return 0;
}
