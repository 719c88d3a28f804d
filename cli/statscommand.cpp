#include <iostream>

#include "acquisitionsettings.h"
#include "commandline.h"
#include "commands.h"
#include "commandvalues.h"
#include "derivedseries.h"
#include "humidityoptions.h"
#include "measurementfile.h"
#include "seriesstatistics.h"
#include "statsoutput.h"
#include "storedstamp.h"

namespace {
constexpr const char* kStatsHelp =
    R"(Usage: klv7306 stats FILE.kr [--from TIME] [--to TIME] [--channels LIST]
                     [--wet N [--coef A] [--pressure HPA] [--ice-bulb]]
                     [--format text|csv|json]

Prints, for every channel the measurement file holds (or those of LIST, such
as 1,3,5), over the samples whose own time stamps lie in [--from, --to]
(both included, each sample by its stamp, also where the instrument's clock
was set back; by default the whole file): the number of values, the minimum
and the time it was first reached, the maximum and its time, the mean, the
sample standard deviation (n - 1) and the mean kinetic temperature (MKT,
dH/R = 10000 K). Missing readings (no value, not a finite number) do not
count. A reading the instrument refused is kept in the file as the value
before it, and a file cannot tell it from a measured one: such held values
count here.

TIME is local time, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, or with an
offset that is then honoured: 2026-01-02T10:20Z, 2026-01-02T10:20:00+03:00.

  --wet N        also the relative humidity of each channel against wet-bulb
                 channel N (1..10), without MKT
  --coef A       psychrometric coefficient, 0.6 to 0.8 or 1.2 (default 0.7)
  --pressure HPA atmospheric pressure, 300 to 1100 hPa (default 1000)
  --ice-bulb     a wet bulb below 0 °C is iced over
  --format       text: a table; csv: a header line and dot decimals; json:
                 one object with null where a figure has no value

Exit status: 0 done, 1 the file cannot be read, 2 wrong arguments.
)";

struct StatsOptions {
    std::string file;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::uint32_t channels = 0;  // 0: every stored one
    std::optional<int> wetChannel;
    AcquisitionSettings humidity;
    bool humiditySettingGiven = false;
    stats_output::Format format = stats_output::Format::Text;
    bool help = false;
};

using Value = const std::string&;

stats_output::Format FormatOption(Value text) {
    if (text == "text") return stats_output::Format::Text;
    if (text == "csv") return stats_output::Format::Csv;
    if (text == "json") return stats_output::Format::Json;
    throw cli::UsageError{"--format: expected text, csv or json, got '" + text + "'"};
}

constexpr cli::OptionEntry<StatsOptions> kStatsOptions[] = {
    cli::kHelpEntry<StatsOptions>,
    cli::kFromEntry<StatsOptions>,
    cli::kToEntry<StatsOptions>,
    cli::kChannelsEntry<StatsOptions>,
    kWetEntry<StatsOptions>,
    kCoefficientEntry<StatsOptions>,
    kPressureEntry<StatsOptions>,
    kIceBulbEntry<StatsOptions>,
    {"--format", "", true, [](StatsOptions& o, Value, Value v) { o.format = FormatOption(v); }},
};

void TakeFile(StatsOptions& o, Value word) {
    if (!o.file.empty())
        throw cli::UsageError{"expected one file, got '" + o.file + "' and '" + word + "'"};
    o.file = word;
}

StatsOptions ParseStatsArguments(int argc, char** argv) {
    StatsOptions o;
    cli::ReadOptions<StatsOptions>(argc, argv, kStatsOptions, o, TakeFile);
    if (o.help) return o;
    if (o.file.empty()) throw cli::UsageError{"expected FILE.kr"};
    if (o.from && o.to && *o.from > *o.to) throw cli::UsageError{"--from is later than --to"};
    if (o.humiditySettingGiven && !o.wetChannel)
        throw cli::UsageError{"--coef, --pressure and --ice-bulb need --wet"};
    return o;
}

}  // namespace

int RunStatsCommand(int argc, char** argv) {
    StatsOptions o = ParseStatsArguments(argc, argv);
    if (cli::ShowHelp(o.help, kStatsHelp)) return 0;

    CTarvikDoc doc;
    std::uint32_t stored = 0;
    const FileResult opened = measurement_file::Open(o.file, doc, SystemClock::Instance(), &stored);
    if (!opened.ok) {
        std::cerr << opened.TextFor(o.file) << '\n';
        return cli::kExitFailure;
    }
    // Channels the file does not hold have no readings to speak of.
    const auto refuseMissing = [&](std::uint32_t mask, const std::string& what) {
        for (int k = 0; k < kChannelCount; ++k)
            if ((mask & (1u << k)) && !(stored & (1u << k)))
                throw cli::UsageError{what + ": channel " + std::to_string(k + 1) + " is not in " +
                                      o.file};
    };
    if (o.channels == 0) o.channels = stored;
    refuseMissing(o.channels, "--channels");
    const int n = doc.SampleCount();
    if (o.wetChannel) {
        refuseMissing(1u << *o.wetChannel, "--wet");
        o.humidity.wetChannel = *o.wetChannel;
        DeriveHumidities(doc, o.humidity, 0, n);
    }

    const SampleSpan span = SpanOfTimes(doc, o.from, o.to);
    stats_output::Report report;
    report.file = o.file;
    // The earliest and the latest stamp taken: with a clock set back, not
    // those of the first and the last sample.
    const SampleFilter taken{doc.TimeStamps(), o.from, o.to};
    for (int i = span.first; i <= span.last; ++i) {
        if (!taken.Takes(i)) continue;
        const std::int32_t stamp = doc.TimeStamps()[i];
        if (!report.from || StampTime(stamp) < StampTime(*report.from)) report.from = stamp;
        if (!report.to || StampTime(stamp) > StampTime(*report.to)) report.to = stamp;
    }
    SeriesStatistics statistics;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(o.channels & (1u << k))) continue;
        stats_output::ChannelRow row;
        row.channel = k + 1;
        row.temperature =
            statistics.Of(doc, k, StatisticsQuantity::Temperature, span, o.from, o.to);
        // The wet bulb has no humidity of its own: no row for one.
        if (o.wetChannel && k != *o.wetChannel)
            row.humidity = statistics.Of(doc, k, StatisticsQuantity::Humidity, span, o.from, o.to,
                                         *o.wetChannel);
        report.rows.push_back(row);
    }
    stats_output::Write(std::cout, report, o.format);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "klv7306 stats: standard output cannot be written\n";
        return cli::kExitFailure;
    }
    return 0;
}
