// The statistics of a full store (ten channels of 86 399 samples, a few
// gaps), temperature with MKT and humidity, as a share of the 250 ms
// acquisition tick (bar: at most 1 %). What one refresh of the window's
// statistics pane over «Весь буфер» costs: at rest, while measuring, and the
// first refresh after a file was opened (every MKT block summed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench_tarvik_ratio.h"
#include "seriesstatistics.h"
#include "tarvikdoc.h"

namespace {

const CTarvikDoc& FullStore() {
    static CTarvikDoc* doc = [] {
        auto* store = new CTarvikDoc;
        std::mt19937 random(1);
        std::uniform_real_distribution<double> value(-25.0, 40.0);
        const int n = CTarvikDoc::kLastSlot;
        for (int i = 0; i < n; ++i) store->SetTimeStamp(i, 1767300000 + i);
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            for (int i = 0; i < n; ++i) {
                const bool gap = i % 997 == 0;
                store->Temperatures(k)[i] = gap ? CTarvikDoc::kNoValue : value(random);
                store->Humidities(k)[i] = gap ? CTarvikDoc::kNoValue : value(random) + 50.0;
            }
        store->SetSampleCount(n);
        return store;
    }();
    return *doc;
}

// One refresh of all ten channels by the pane's kept object.
void Refresh(SeriesStatistics& statistics, const CTarvikDoc& doc, StatisticsQuantity quantity) {
    const SampleSpan all{0, doc.SampleCount() - 1};
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        SeriesFigures figures = statistics.Of(doc, k, quantity, all);
        benchmark::DoNotOptimize(figures);
    }
    benchmark::ClobberMemory();
}

// Refreshed again and again over an unchanged store (the pane between
// samples, or a file looked at).
void BM_FullStoreTemperature(benchmark::State& bench) {
    SeriesStatistics statistics;
    for (auto _ : bench) Refresh(statistics, FullStore(), StatisticsQuantity::Temperature);
}
BENCHMARK(BM_FullStoreTemperature)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

void BM_FullStoreHumidity(benchmark::State& bench) {
    SeriesStatistics statistics;
    for (auto _ : bench) Refresh(statistics, FullStore(), StatisticsQuantity::Humidity);
}
BENCHMARK(BM_FullStoreHumidity)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

// A running acquisition: one new sample in each channel before each
// refresh, so the block it lands in is summed again.
void BM_FullStoreWhileMeasuring(benchmark::State& bench) {
    static CTarvikDoc& doc = const_cast<CTarvikDoc&>(FullStore());
    SeriesStatistics statistics;
    int slot = 0;
    for (auto _ : bench) {
        slot = (slot + 1) % doc.SampleCount();
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) doc.Temperatures(k)[slot] = 20.0 + slot % 7;
        Refresh(statistics, doc, StatisticsQuantity::Temperature);
    }
}
BENCHMARK(BM_FullStoreWhileMeasuring)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

// The first refresh of a new object, or a file just opened: every block's
// MKT sum is made.
void BM_FullStoreFirstRefresh(benchmark::State& bench) {
    for (auto _ : bench) {
        SeriesStatistics statistics;
        Refresh(statistics, FullStore(), StatisticsQuantity::Temperature);
    }
}
BENCHMARK(BM_FullStoreFirstRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_FullStoreTemperature", "BM_FullStoreHumidity",
                             "BM_FullStoreWhileMeasuring", "BM_FullStoreFirstRefresh"}) {
        const double seconds = reporter.Seconds(name);
        if (seconds <= 0) continue;
        const double share = seconds / 0.250;
        // The first refresh happens once per opened file, not per tick.
        const bool barred = std::string(name) != "BM_FullStoreFirstRefresh";
        std::printf("%s / 250 ms tick = %.3f %%%s%s\n", name, share * 100,
                    barred ? " (bar <= 1 %)" : " (once per file, no bar)",
                    !barred || share <= 0.01 ? "" : "  OVER THE BAR");
    }
    benchmark::Shutdown();
    return 0;
}
