// The archive at line speed: reading 151 records (0..150) from the simulator
// on a paced line (each reply held back by the wire time of the request and
// the reply at the port's rate), at the fast pace (next request as soon as a
// reply is in) and at the archive reader's 100 ms tick.
//   ratio = time / wire time of the same bytes (14-byte request and 27-byte
//   reply per record, 10 bits a byte); bar for the fast pace <= 1.5
//   records_per_s = 151 / time
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "archiverun.h"
#include "comport.h"
#include "simulator.h"

namespace {

constexpr int kRecords = 151;
constexpr double kBytesPerRecord = 14 + 27;

class QuietNotice : public Notice {
public:
    void Show(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

void ReadArchive(benchmark::State& state, bool fast) {
    const int speedIndex = static_cast<int>(state.range(0));
    const double rate = speedIndex == 4 ? 9600.0 : 115200.0;
    sim::Options options;
    options.paceLine = true;
    sim::Simulator simulator(options);
    std::string error;
    if (!simulator.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string file =
        (std::filesystem::temp_directory_path() / ("bench_archive_" + std::to_string(getpid())))
            .string();
    for (auto _ : state) {
        QuietNotice notice;
        CComPort port;
        ArchiveRun run(port, notice);
        ArchiveSettings settings;
        settings.portName = simulator.DevicePath();
        settings.speedIndex = speedIndex;
        settings.firstRecord = 0;
        settings.lastRecord = kRecords - 1;
        settings.fileName = file;
        settings.wholeFrameReads = fast;
        if (!run.Start(settings)) {
            state.SkipWithError("the run did not start");
            break;
        }
        auto next = std::chrono::steady_clock::now();
        while (run.Busy()) {
            if (!fast) {  // the window timer's pace
                next += std::chrono::milliseconds(ArchiveRun::kTickMs);
                std::this_thread::sleep_until(next);
            }
            run.Tick();
        }
        if (run.RepliesAccepted() != kRecords) state.SkipWithError(run.Status().c_str());
    }
    std::filesystem::remove(file);
    const double wire = kRecords * kBytesPerRecord * 10.0 / rate;
    state.counters["ratio"] =
        benchmark::Counter(wire * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["records_per_s"] = benchmark::Counter(
        kRecords * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ArchiveFast(benchmark::State& state) {
    ReadArchive(state, true);
}
void BM_ArchiveTickPace(benchmark::State& state) {
    ReadArchive(state, false);
}

// Arguments are speed indexes: 4 = 9600, 10 = 115200 bit/s.
BENCHMARK(BM_ArchiveFast)
    ->Arg(4)
    ->Arg(10)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ArchiveTickPace)
    ->Arg(4)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
