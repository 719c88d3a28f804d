// Restoring a full day from the capture journal (86 399 samples, ten
// channels) against reading the same bytes from the file (bar: <= 3 x):
// the restore after the user's "Да" (the file read again, replayed into the
// store with the sums found for the question), a restore in one pass (read,
// checked, replayed), and the whole way from finding the journal (read and
// checked for the question) to the restored store.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "bench_tarvik_ratio.h"
#include "capturejournal.h"
#include "journalfile.h"
#include "journalrestore.h"

namespace {

class FixedClock : public Clock {
public:
    std::int64_t Now() const override { return 1767333930; }
};

// A journal of a day's run, written as the run writes it.
const std::string& FullDayJournal() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "bench_full_day.journal";
        std::filesystem::remove(file);
        FixedClock clock;
        CTarvikDoc doc;
        CaptureJournal journal(clock);
        std::string error;
        if (!journal.CreateAt(file.string(), &error)) return std::string();
        for (int slot = 0; slot < CTarvikDoc::kLastSlot; ++slot) {
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                doc.Temperatures(k)[slot] = 20.0 + 0.001 * slot + k;
            doc.SetTimeStamp(slot, 1767333930 + slot);
            journal.AppendSample(doc, slot, 0x3FF);
            doc.AdvanceSampleCount();
        }
        journal.Keep();
        return file.string();
    }();
    return path;
}

// The baseline: the file read whole into new memory.
void BM_ReadJournalBytes(benchmark::State& bench) {
    const std::string& path = FullDayJournal();
    for (auto _ : bench) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd < 0 || fstat(fd, &status) != 0) bench.SkipWithError("open");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
        std::size_t received = 0;
        while (received < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + received, bytes.size() - received);
            if (got <= 0) {
                bench.SkipWithError("read");
                break;
            }
            received += static_cast<std::size_t>(got);
        }
        close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadJournalBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreFullDay(benchmark::State& bench) {
    const std::string& path = FullDayJournal();
    CTarvikDoc doc;
    for (auto _ : bench) {
        std::string error;
        auto journal = UnfinishedJournal::Take(path, &error);
        const auto restored = journal ? journal->RestoreInto(doc, nullptr, &error) : std::nullopt;
        if (!restored || restored->samples != CTarvikDoc::kLastSlot) bench.SkipWithError("restore");
        benchmark::DoNotOptimize(doc.Temperatures(9));
    }
}
BENCHMARK(BM_RestoreFullDay)->Unit(benchmark::kMillisecond)->UseRealTime();

// A restore in one pass, as nothing was read before: read, every record's
// sum checked, replayed into the store.
void BM_RestoreInOnePass(benchmark::State& bench) {
    const std::string& path = FullDayJournal();
    CTarvikDoc doc;
    for (auto _ : bench) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        journal_format::Replayer replayer(doc);
        std::string error;
        const auto add = [&replayer](const std::uint8_t* piece, std::size_t size) {
            replayer.Add(piece, size);
        };
        if (fd < 0 || !journal_file::ReadPieces(fd, add, nullptr, &error) ||
            replayer.Finish().samples != CTarvikDoc::kLastSlot)
            bench.SkipWithError("restore");
        close(fd);
        benchmark::DoNotOptimize(doc.Temperatures(9));
    }
}
BENCHMARK(BM_RestoreInOnePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part after the user's "Да": the journal was summed up already for the
// question; it is read again and replayed into the store.
void BM_RestoreAfterQuestion(benchmark::State& bench) {
    std::string error;
    const auto journal = UnfinishedJournal::Take(FullDayJournal(), &error);
    if (!journal) bench.SkipWithError("take");
    CTarvikDoc doc;
    for (auto _ : bench) {
        const auto restored = journal->RestoreInto(doc, nullptr, &error);
        if (!restored || restored->samples != CTarvikDoc::kLastSlot) bench.SkipWithError("restore");
        benchmark::DoNotOptimize(doc.Temperatures(9));
    }
}
BENCHMARK(BM_RestoreAfterQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // A millisecond's work is easily upset by the machine's other work:
    // repeated, the three taking turns, the fastest of each counts. Flags
    // given on the command line come later and win.
    static char repetitions[] = "--benchmark_repetitions=15";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, {repetitions, interleaving});
    argc = static_cast<int>(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RestoreFullDay", "BM_ReadJournalBytes", 3.0);
    reporter.PrintRatio("BM_RestoreInOnePass", "BM_ReadJournalBytes", 3.0);
    reporter.PrintRatio("BM_RestoreAfterQuestion", "BM_ReadJournalBytes", 3.0);
    std::filesystem::remove(FullDayJournal());
    benchmark::Shutdown();
    return 0;
}
