// The live server under load on loopback: a measuring session stores one
// sample per tick and publishes its snapshot while clients fetch /metrics
// as fast as they can. Measured per run: how late the latest tick started
// against its plan (bar: no tick later than 100 ms), the tick's own work
// (storing and publishing) with clients against without, and the 99th
// percentile of the response time with 50 clients against one.
//
// KLV_WEB_LOAD_SECONDS sets each run's length (default 10 s) and
// KLV_WEB_LOAD_TICK_MS the tick (default 250 ms, the acquisition pace;
// every tick stores a sample, so the page's snapshots change four times as
// often as with the shortest polling period).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "bench_tarvik_ratio.h"
#include "comport.h"
#include "liveservice.h"
#include "measuringsession.h"

namespace {

using Steady = std::chrono::steady_clock;

int Setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

class NoNotice : public Notice {
public:
    void Show(const std::string&) override {}
};

// One second later at every sample; read by the server's threads as well.
class SteppingClock : public Clock {
public:
    std::int64_t Now() const override { return now.load(); }
    std::atomic<std::int64_t> now{1767333930};
};

struct LoadFigures {
    double latestLateMs = 0;  // the latest start of a tick against its plan
    double p99Ms = 0;         // answered requests
    std::size_t answered = 0;
    std::size_t refused = 0;  // 503 beyond the connection limit, or no answer
};
std::map<int, LoadFigures> figures;  // by the number of clients

// Fetches /metrics until told to stop, one connection per request as the
// server answers; the time of each answered request in microseconds.
void Hammer(int port, const std::atomic<bool>& stop, std::vector<double>& times,
            std::size_t& refused) {
    while (!stop.load()) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        const auto begin = Steady::now();
        const httplib::Result result = client.Get("/metrics");
        const auto spent = std::chrono::duration<double, std::micro>(Steady::now() - begin);
        if (result && result->status == 200)
            times.push_back(spent.count());
        else
            ++refused;
    }
}

void BM_WebLoad(benchmark::State& bench) {
    const int clients = static_cast<int>(bench.range(0));
    const auto length = std::chrono::seconds(Setting("KLV_WEB_LOAD_SECONDS", 10));
    const auto tick = std::chrono::milliseconds(Setting("KLV_WEB_LOAD_TICK_MS", 250));

    NoNotice notice;
    SteppingClock clock;
    ProgramState program(clock);
    CComPort port;
    MeasuringSession session(program, port, notice, clock);
    session.Settings().wetChannel = 9;
    web::LiveService service(session, program, {"COM1", 9, nullptr},
                             [&clock] { return clock.Now(); });
    std::string error;
    if (!service.Start(web::ListenAddress{"127.0.0.1", 0, false}, &error)) {
        bench.SkipWithError(error.c_str());
        return;
    }
    CTarvikDoc& doc = session.Doc();
    Readings& readings = session.LatestReadings();
    readings.presentMask = readings.acceptedMask = static_cast<std::uint16_t>(kAllChannelsMask);

    for (auto _ : bench) {
        std::atomic<bool> stop{false};
        std::vector<std::vector<double>> times(static_cast<std::size_t>(clients));
        std::vector<std::size_t> refused(static_cast<std::size_t>(clients));
        std::vector<std::thread> threads;
        for (std::size_t c = 0; c < times.size(); ++c)
            threads.emplace_back(Hammer, service.Server().Port(), std::cref(stop),
                                 std::ref(times[c]), std::ref(refused[c]));

        // The acquisition pace: each tick planned one period after the one
        // before, whatever the one before cost.
        double work = 0;
        double latestLate = 0;
        int ticks = 0;
        const auto start = Steady::now();
        for (auto planned = start + tick; planned < start + length; planned += tick) {
            std::this_thread::sleep_until(planned);
            const auto begin = Steady::now();
            latestLate = std::max(
                latestLate, std::chrono::duration<double, std::milli>(begin - planned).count());
            for (int k = 0; k < kChannelCount; ++k)
                readings.currentTemperatures[static_cast<std::size_t>(k)] =
                    20.0 + 0.01 * ((ticks + k) % 100);
            session.Run().StoreSample();  // the sample's snapshot is published here
            clock.now += 1;
            if (doc.SampleCount() == CTarvikDoc::kLastSlot) doc.SetSampleCount(0);
            work += std::chrono::duration<double>(Steady::now() - begin).count();
            ++ticks;
        }
        stop = true;
        for (std::thread& thread : threads) thread.join();
        bench.SetIterationTime(work / std::max(ticks, 1));

        LoadFigures& out = figures[clients];
        out.latestLateMs = latestLate;
        std::vector<double> all;
        for (std::size_t c = 0; c < times.size(); ++c) {
            all.insert(all.end(), times[c].begin(), times[c].end());
            out.refused += refused[c];
        }
        out.answered = all.size();
        if (!all.empty()) {
            const auto at = all.begin() + static_cast<std::ptrdiff_t>(all.size() * 99 / 100);
            std::nth_element(all.begin(), at, all.end());
            out.p99Ms = *at / 1000.0;
        }
        bench.counters["late_ms"] = latestLate;
        bench.counters["p99_ms"] = out.p99Ms;
        bench.counters["answered"] = static_cast<double>(out.answered);
        bench.counters["refused"] = static_cast<double>(out.refused);
    }
}
BENCHMARK(BM_WebLoad)
    ->Arg(0)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The tick's own work with clients against an idle server.
    reporter.PrintInformation("BM_WebLoad/50", "BM_WebLoad/0");
    reporter.PrintInformation("BM_WebLoad/1", "BM_WebLoad/0");
    bool within = true;
    for (const auto& [clients, f] : figures) {
        const bool late = f.latestLateMs > 100.0;
        within = within && !late;
        std::printf(
            "%d clients: latest tick %.2f ms after its plan (bar <= 100 ms)%s; "
            "/metrics p99 %.3f ms, %zu answered, %zu refused\n",
            clients, f.latestLateMs, late ? "  OVER THE BAR" : "", f.p99Ms, f.answered, f.refused);
    }
    if (figures.count(1) != 0 && figures.count(50) != 0 && figures[1].p99Ms > 0)
        std::printf("/metrics p99 with 50 clients / with 1 client = %.2f (for information)\n",
                    figures[50].p99Ms / figures[1].p99Ms);
    benchmark::Shutdown();
    return within ? 0 : 1;
}
