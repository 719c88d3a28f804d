// Restoring a full day from the capture journal (86 399 samples, ten
// channels) against reading the same bytes from the file (bar: <= 3 x):
// the whole of it (read, summed up for the question, replayed into the
// store) and the replay after the question alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

void BM_ReadJournalBytes(benchmark::State& bench) {
    const std::string& path = FullDayJournal();
    for (auto _ : bench) {
        std::vector<std::uint8_t> bytes;  // new memory each time, as a restore reads into
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string error;
        if (fd < 0 || !journal_file::ReadAll(fd, &bytes, &error)) bench.SkipWithError("read");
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
        if (!journal || journal->RestoreInto(doc).samples != CTarvikDoc::kLastSlot)
            bench.SkipWithError("restore");
        benchmark::DoNotOptimize(doc.Temperatures(9));
    }
}
BENCHMARK(BM_RestoreFullDay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part after the user's "Да": the journal is read and summed up already
// for the question.
void BM_RestoreAfterQuestion(benchmark::State& bench) {
    std::string error;
    const auto journal = UnfinishedJournal::Take(FullDayJournal(), &error);
    if (!journal) bench.SkipWithError("take");
    CTarvikDoc doc;
    for (auto _ : bench) {
        if (journal->RestoreInto(doc).samples != CTarvikDoc::kLastSlot)
            bench.SkipWithError("restore");
        benchmark::DoNotOptimize(doc.Temperatures(9));
    }
}
BENCHMARK(BM_RestoreAfterQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RestoreFullDay", "BM_ReadJournalBytes", 3.0);
    reporter.PrintRatio("BM_RestoreAfterQuestion", "BM_ReadJournalBytes", 3.0);
    std::filesystem::remove(FullDayJournal());
    benchmark::Shutdown();
    return 0;
}
