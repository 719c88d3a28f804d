/*
 * Draws the chart of a measurement file into a picture from the command line, without showing a
 * window. The arguments are read through an option table into one RenderOptions; the file then
 * fills the document and the derived series, and completes the picture request with channels and a
 * sample range. ChartPicture draws from these three. Wrong arguments and unreadable files travel
 * as cli::UsageError to a single catch, before Qt is started or the output touched, while a failed
 * write is reported by the exit status 1.
 */
#include "rendercommand.h"

#include <QApplication>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>

#include "acquisitionsettings.h"
#include "chartpicture.h"
#include "derivedseries.h"
#include "humidityoptions.h"
#include "inifile.h"
#include "measurementfile.h"
#include "optiontable.h"
#include "optionvalues.h"
#include "seriesstatistics.h"

const char* const kRenderUsageLine =
    R"(       tarvik --render FILE.kr OUT.png|OUT.svg [--size WIDTHxHEIGHT]
              [--from TIME] [--to TIME] [--channels 1,3,5]
              [--humidity|--dew-point --wet N [--coef A] [--pressure HPA]
               [--ice-bulb]]
              [--ymin V --ymax V]
)";
// The size limits are written out by hand here and in kRenderHelp, whereas the error of
// PictureSize is built from the constants of ChartPicture. A changed limit needs an edit in both
// texts.
const char* const kRenderOptionText =
    R"(  --render         draw the chart of FILE.kr into a PNG or SVG picture and
                   end, without a window or display: the whole file, every
                   channel it holds, Y limits fitted to the values,
                   1600x900, the colours of Color.ini in the working folder.
                   --size: each side 200 to 20000, at most 100 megapixels.
                   TIME is local YYYY-MM-DDTHH:MM[:SS], or with an offset
                   (Z, +03:00); --humidity draws the relative humidity
                   against wet-bulb channel N, --dew-point the dew point. Exit 2: wrong arguments or
                   an unreadable file (nothing written); 1: not written.
                   "tarvik --render --help" tells more.
)";

namespace {

constexpr const char* kRenderHelp =
    R"(Usage: tarvik --render FILE.kr OUT.png|OUT.svg [options]

Draws the chart of a measurement file into a PNG or SVG picture and ends,
without a window or display: the whole file, every channel it holds, Y
limits fitted to the values, 1600x900, the colours of Color.ini in the
working folder.

  --size WxH      the picture's size: each side 200 to 20000, at most 100
                  megapixels (default 1600x900)
  --from TIME     the first moment drawn, --to TIME the last; TIME is local
                  YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, or with an offset
                  that is then honoured: 2026-01-02T10:20Z,
                  2026-01-02T10:20:00+03:00
  --channels LIST the channels drawn, such as 1,3,5 (default: every one the
                  file holds)
  --humidity      draw the relative humidity instead of temperatures; needs
                  --wet
  --dew-point     draw the dew point instead of temperatures; needs --wet
  --wet N         the wet-bulb channel 1..10
  --coef A        psychrometric coefficient, 0.6 to 0.8 or 1.2 (default 0.7)
  --pressure HPA  atmospheric pressure, 300 to 1100 hPa (default 1000)
  --ice-bulb      a wet bulb below 0 °C is iced over
  --ymin V        the Y limits, both or neither (default: fitted to the
  --ymax V        values)
  --help          this text

Numbers take a decimal point or a decimal comma.

Exit status: 0 written; 1 the picture could not be written; 2 wrong
arguments or an unreadable file (nothing written).
)";

// Filled in two steps: the parser stores what was asked, then LoadFile settles the parts of the
// request that depend on the file. The shared cli and humidity entries of the table reach these
// fields by name, so renaming one breaks them.
struct RenderOptions {
    std::string input;
    std::string output;
    // File names taken so far; it decides where TakeFile puts the next one.
    int files = 0;
    PictureRequest request;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::uint32_t channels = 0;  // 0: every stored one
    ShownQuantity quantity = ShownQuantity::Temperature;
    // Counted from 0, unlike on the command line: --wet 3 is kept as 2.
    std::optional<int> wetChannel;
    AcquisitionSettings humidity;
    // The humidity settings have defaults, so their values alone can't tell whether an option was
    // given; the parser needs this to refuse one that would have no effect.
    bool humiditySettingGiven = false;
    bool help = false;
};

using Value = const std::string&;

QSize PictureSize(Value text) {
    // The whole text must match, so "1600x900px" is refused. Five digits at most keep std::stoi
    // from overflowing; the real limits are checked by SizeAllowed, and both failures end in the
    // same message.
    static const std::regex kForm("([0-9]{1,5})x([0-9]{1,5})");
    std::smatch parts;
    if (std::regex_match(text, parts, kForm)) {
        const QSize size(std::stoi(parts[1]), std::stoi(parts[2]));
        if (ChartPicture::SizeAllowed(size)) return size;
    }
    throw cli::UsageError{"--size: expected WIDTHxHEIGHT, each from " +
                          std::to_string(ChartPicture::kSmallestSide) + " to " +
                          std::to_string(ChartPicture::kLargestSide) + " and at most " +
                          std::to_string(ChartPicture::kMostPixels / 1'000'000) +
                          " megapixels in all, got '" + text + "'"};
}

// The flag after the two names says whether the option takes a value. Entries just store, so of
// --humidity and --dew-point the later one wins; rules between options wait until all are read.
constexpr cli::OptionEntry<RenderOptions> kRenderOptions[] = {
    cli::kHelpEntry<RenderOptions>,
    {"--size", "", true, [](RenderOptions& o, Value, Value v) { o.request.size = PictureSize(v); }},
    cli::kFromEntry<RenderOptions>,
    cli::kToEntry<RenderOptions>,
    cli::kChannelsEntry<RenderOptions>,
    {"--humidity", "", false,
     [](RenderOptions& o, Value, Value) { o.quantity = ShownQuantity::Humidity; }},
    {"--dew-point", "", false,
     [](RenderOptions& o, Value, Value) { o.quantity = ShownQuantity::DewPoint; }},
    kWetEntry<RenderOptions>,
    kCoefficientEntry<RenderOptions>,
    kPressureEntry<RenderOptions>,
    kIceBulbEntry<RenderOptions>,
    {"--ymin", "", true,
     [](RenderOptions& o, Value option, Value v) { o.request.yMin = cli::ParseNumber(option, v); }},
    {"--ymax", "", true,
     [](RenderOptions& o, Value option, Value v) { o.request.yMax = cli::ParseNumber(option, v); }},
};

// The first word is the input and the second the picture, wherever options stand between them. A
// third is refused.
void TakeFile(RenderOptions& o, Value word) {
    if (o.files == 2)
        throw cli::UsageError{"expected FILE.kr and one picture, got '" + word + "' too"};
    (o.files++ == 0 ? o.input : o.output) = word;
}

// The checks between options run after the whole line is read, so the order of the arguments
// doesn't matter.
RenderOptions ParseRenderArguments(int argc, char** argv) {
    RenderOptions o;
    // argv[1] is --render itself.
    cli::ReadOptions<RenderOptions>(argc, argv, kRenderOptions, o, TakeFile, 2);
    // Before the checks, so that --help works without any file named.
    if (o.help) return o;
    if (o.files < 2) throw cli::UsageError{"expected FILE.kr and OUT.png or OUT.svg"};
    if (!ChartPicture::KnownExtension(QString::fromLocal8Bit(o.output.c_str())))
        throw cli::UsageError{o.output + ": the picture's name must end in .png or .svg"};
    const bool derived = o.quantity != ShownQuantity::Temperature;
    // Refuses both halves alone: a derived quantity without its wet channel, and --wet with plain
    // temperatures.
    if (derived != o.wetChannel.has_value())
        throw cli::UsageError{"--humidity or --dew-point and --wet N go together"};
    if (o.humiditySettingGiven && !derived)
        throw cli::UsageError{"--coef, --pressure and --ice-bulb need --humidity or --dew-point"};
    if (o.request.yMin.has_value() != o.request.yMax.has_value())
        throw cli::UsageError{"--ymin and --ymax go together"};
    // Testing one limit is enough, since the check above made sure both or neither are set. Equal
    // limits are refused too, as they leave no height to draw in.
    if (o.request.yMin && *o.request.yMin >= *o.request.yMax)
        throw cli::UsageError{"--ymin must be below --ymax"};
    if (o.from && o.to && *o.from > *o.to) throw cli::UsageError{"--from is later than --to"};
    return o;
}

// The store filled from the file, channels and range settled; throws.
void LoadFile(RenderOptions& o, CTarvikDoc& doc, DerivedSeries& derived) {
    std::uint32_t stored = 0;
    const FileResult opened =
        measurement_file::Open(o.input, doc, SystemClock::Instance(), &stored);
    if (!opened.ok) throw cli::UsageError{opened.TextFor(o.input)};
    const std::uint32_t wanted = o.channels ? o.channels : stored;
    // The wet channel must be in the file even when it isn't drawn. With --channels 1,3 --wet 2,
    // wanted is binary 101 and needed 111; only wanted goes into the request.
    const std::uint32_t needed = wanted | (o.wetChannel ? 1u << *o.wetChannel : 0u);
    for (int k = 0; k < kChannelCount; ++k)
        if ((needed & (1u << k)) && !(stored & (1u << k)))
            throw cli::UsageError{"channel " + std::to_string(k + 1) + " is not in " + o.input};
    o.request.channels = wanted;
    // Without --wet nothing is derived.
    o.humidity.wetChannel = o.wetChannel ? *o.wetChannel : -1;
    // A history of a single entry, starting at 0, applies one set of parameters to the whole file.
    // The wet channel must be settled before this.
    derived.Derive(HumidityHistory{{0, o.humidity}}, doc.SampleCount());
    const SampleSpan span = SpanOfTimes(doc, o.from, o.to);
    // Refused here, so the picture is never asked for an empty range of samples.
    if (span.Empty()) throw cli::UsageError{"no sample of " + o.input + " lies in the range asked"};
    o.request.first = span.first;
    o.request.last = span.last;
}

}  // namespace

bool IsRenderRequest(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--render") == 0;
}

// The document is declared before the series that refers to it, and so outlives it.
int RunRenderCommand(int argc, char** argv) {
    RenderOptions o;
    CTarvikDoc doc;
    DerivedSeries derived(doc);
    try {
        o = ParseRenderArguments(argc, argv);
        if (cli::ShowHelp(o.help, kRenderHelp)) return 0;
        LoadFile(o, doc, derived);
    } catch (const cli::UsageError& error) {
        std::cerr << "tarvik --render: " << error.text << '\n' << "Try 'tarvik --render --help'.\n";
        return cli::kExitUsage;
    }
    std::copy(std::begin(CIniFile::kDefaultColors), std::end(CIniFile::kDefaultColors),
              o.request.colors.begin());
    CIniFile ini;
    ini.ReadColorFile(o.request.colors.data());  // without one, the defaults

    // No display: draw offscreen rather than fail to connect.
    const auto unset = [](const char* name) {
        // A variable set to an empty text counts as unset.
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    // Has to come before QApplication, which picks its platform when constructed. A platform the
    // user chose is left alone.
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A file size limit fails the write (and so the command) instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt gets just the program's name, so it doesn't interpret the options of this command.
    // QApplication keeps references to both variables, which therefore must live as long as it
    // does.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    const ChartPicture picture(doc, derived, o.quantity, o.request);
    const QString failure = picture.Save(QString::fromLocal8Bit(o.output.c_str()));
    if (!failure.isEmpty()) {
        std::cerr << "tarvik --render: " << failure.toStdString() << '\n';
        return 1;
    }
    return 0;
}
