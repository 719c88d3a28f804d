#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "archivesamples.h"
#include "commandline.h"
#include "commands.h"
#include "journalrestore.h"
#include "measurementfile.h"
#include "spreadsheetexport.h"

namespace {

constexpr const char* kRecoverHelp =
    R"(Usage: klv7306 recover JOURNAL --kr FILE [--csv FILE]

Turns a capture journal (left by an interrupted "klv7306 monitor", or by
Tarvik in ~/.local/state/klv7306/) into the usual files: the store as the
journal's valid records leave it, all ten channels in the measurement file.
Damaged records (a write cut short by the crash) are dropped and counted,
and leave no row; a damaged header does not hide the records behind it. The
journal itself is left as it is. A journal holding more samples than one
file takes (86399; an earlier version kept one more in a full store) puts
the rest in FILE-2.kr and FILE-2.csv. The humidity parameters of the run (wet
channel, coefficient, pressure), when the journal recorded them, are named.

  --kr FILE       write a measurement file (.kr)
  --csv FILE      write the spreadsheet export
  --help          this text

Reading stops after 86400 damaged records in a row (a file with a long
empty or damaged tail): what follows them is not read, and this is said.

Exit status 0 when the files were written; 1 when the journal is in use by
a running program, is not a regular file, is of another version, holds no
readable record (no file is written then), cannot be read or a file cannot
be written; 2 for wrong arguments (two paths naming
one file among them).
)";

struct RecoverOptions {
    std::string journal;
    std::string krFile;
    std::string csvFile;
    bool help = false;
};

using Entry = cli::OptionEntry<RecoverOptions>;
using Value = const std::string&;

constexpr Entry kRecoverOptions[] = {
    cli::kHelpEntry<RecoverOptions>,
    {"--kr", "", true, [](RecoverOptions& o, Value, Value v) { o.krFile = v; }},
    {"--csv", "", true, [](RecoverOptions& o, Value, Value v) { o.csvFile = v; }},
};

RecoverOptions ParseRecoverArguments(int argc, char** argv) {
    RecoverOptions o;
    cli::ReadOptions<RecoverOptions>(
        argc, argv, kRecoverOptions, o, [](RecoverOptions& r, Value word) {
            if (!r.journal.empty())
                throw cli::UsageError{"expected one journal, got '" + word + "' too"};
            r.journal = word;
        });
    if (o.help) return o;
    if (o.journal.empty()) throw cli::UsageError{"expected a JOURNAL"};
    if (o.krFile.empty() && o.csvFile.empty()) throw cli::UsageError{"--kr or --csv is required"};
    return o;
}

// The run's humidity parameters, to set them again where the files are read.
std::string HumidityText(const HumidityParameters& humidity) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "humidity of the run: wet channel %d, coefficient %.3f, pressure %.1f hPa",
                  humidity.wetChannel + 1, static_cast<double>(humidity.coefficient),
                  static_cast<double>(humidity.pressure));
    return text;
}

bool Report(const std::string& path, const FileResult& result) {
    if (!result.ok) std::cerr << result.TextFor(path) << '\n';
    return result.ok;
}

}  // namespace

int RunRecoverCommand(int argc, char** argv) {
    const RecoverOptions o = ParseRecoverArguments(argc, argv);
    if (cli::ShowHelp(o.help, kRecoverHelp)) return 0;
    cli::RefuseSameFile({{"JOURNAL", o.journal}, {"--kr", o.krFile}, {"--csv", o.csvFile}});
    std::string error;
    const std::optional<UnfinishedJournal> journal = UnfinishedJournal::Take(o.journal, &error);
    if (!journal) {
        std::cerr << error << '\n';
        return cli::kExitFailure;
    }
    if (const std::string refusal = journal->Refusal(); !refusal.empty()) {
        std::cerr << refusal << '\n';
        return cli::kExitFailure;
    }
    if (journal->Summary().records == 0) {
        // Files written from it would hold nothing: an existing one stays.
        std::cerr << o.journal << ": no readable record";
        if (journal->Summary().dropped > 0)
            std::cerr << " (" << journal->Summary().dropped << " damaged records)";
        std::cerr << "; no file written\n";
        return cli::kExitFailure;
    }
    CTarvikDoc doc;
    // The humidities come with the parameters the journal recorded, if any.
    const std::optional<journal_format::Summary> restored =
        journal->RestoreInto(doc, nullptr, &error);
    if (!restored) {
        std::cerr << error << '\n';
        return cli::kExitFailure;
    }
    const journal_format::Summary& summary = *restored;
    std::cerr << o.journal << ": " << summary.samples << " samples";
    if (summary.dropped > 0) std::cerr << ", " << summary.dropped << " damaged records dropped";
    if (summary.headerDamaged) std::cerr << ", its header damaged (records read by their own sums)";
    if (summary.humidity) std::cerr << ", " << HumidityText(*summary.humidity);
    if (summary.stopped)
        std::cerr << ", reading stopped after " << journal_format::kDamagedRun
                  << " damaged records in a row (the rest of the file is not read)";
    std::cerr << '\n';

    // An earlier version's run kept a sample in the store's last slot, which
    // no file takes: it goes on in NAME-2, as the archive's groups do.
    const std::unique_ptr<CTarvikDoc> rest = SamplesPastAFile(doc, summary);
    const auto write = [&](const std::string& path, const char* extension, const auto& writeFile) {
        if (path.empty()) return true;
        bool ok = Report(path, writeFile(path, doc));
        if (!rest) return ok;
        const std::string second = ArchiveSamples::PartName(path, 2, extension);
        ok = Report(second, writeFile(second, *rest)) && ok;
        std::cerr << rest->SampleCount() << " sample more than one file takes written to " << second
                  << '\n';
        return ok;
    };
    const bool kr = write(o.krFile, ".kr", [](const std::string& path, const CTarvikDoc& d) {
        return measurement_file::Save(path, d, kAllChannelsMask);
    });
    const bool csv = write(o.csvFile, ".csv", [](const std::string& path, const CTarvikDoc& d) {
        return spreadsheet_export::Export(path, d);
    });
    return kr && csv ? 0 : cli::kExitFailure;
}
