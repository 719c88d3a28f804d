// The live server under load on loopback: a measuring session stores one
// sample per tick and publishes its snapshot while clients fetch /metrics.
// Measured per run: how late the latest tick started against its plan (bar:
// no tick later than 100 ms), the tick's own work (storing and publishing)
// with clients against without, and the 99th percentile of the /metrics
// response time.
//
// Runs: no client; one client fetching without pause; 50 such clients; and
// one scraper (a request every 100 ms, as a Prometheus scraping ten targets
// at once would) beside hostile clients: 200 connections that send half a
// request and reconnect whenever dropped, and 100 event streams that never
// read (also reconnected when dropped). The hostile ones come from other
// loopback addresses (127.0.0.2 … 127.0.0.11), as from other hosts. Bars for
// that run: /metrics p99 under 100 ms, no scrape failed, and the memory of
// the process (server and clients) stays bounded; its RSS is printed.
//
// KLV_WEB_LOAD_SECONDS sets each run's length (default 10 s) and
// KLV_WEB_LOAD_TICK_MS the tick (default 250 ms, the acquisition pace;
// every tick stores a sample, so the page's snapshots change four times as
// often as with the shortest polling period).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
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

// The resident memory of this process in KiB (VmRSS, or VmHWM for its peak).
long MemoryKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

int Connect(int port, const char* from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (from != nullptr) {
        inet_pton(AF_INET, from, &address.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One GET /metrics on a connection of its own; whether it was answered 200
// within 5 s.
bool FetchMetrics(int port) {
    const int fd = Connect(port, nullptr);
    if (fd < 0) return false;
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(request.size());
    std::string answer;
    char buffer[16384];
    const auto until = Steady::now() + std::chrono::seconds(5);
    while (ok) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok && answer.rfind("HTTP/1.1 200", 0) == 0 &&
           answer.find("klv7306_up") != std::string::npos;
}

struct LoadFigures {
    double latestLateMs = 0;  // the latest start of a tick against its plan
    double p99Ms = 0;         // answered requests
    std::size_t answered = 0;
    std::size_t refused = 0;  // not answered 200 in time
    long rssKiB = 0;          // at the end of the run
    long peakKiB = 0;
    int held = 0;  // connections the server held at the end
};
std::map<std::string, LoadFigures> figures;  // by the run's name

// Fetches /metrics until told to stop, pausing `pause` between requests;
// the time of each answered request in microseconds.
void Scrape(int port, std::chrono::milliseconds pause, const std::atomic<bool>& stop,
            std::vector<double>& times, std::size_t& refused) {
    while (!stop.load()) {
        const auto begin = Steady::now();
        if (FetchMetrics(port))
            times.push_back(
                std::chrono::duration<double, std::micro>(Steady::now() - begin).count());
        else
            ++refused;
        if (pause.count() > 0) std::this_thread::sleep_until(begin + pause);
    }
}

// The hostile clients on one thread: each slot keeps a connection that
// either sent half a request or asked for /events and never reads, and is
// connected again as soon as the server drops it.
void Harass(int port, int halfRequests, int deafStreams, const std::atomic<bool>& stop,
            std::size_t& reconnects) {
    const int slots = halfRequests + deafStreams;
    std::vector<int> fds(static_cast<std::size_t>(slots), -1);
    const auto open = [&](int slot) {
        char from[16];
        std::snprintf(from, sizeof from, "127.0.0.%d", 2 + slot % 10);
        const int fd = Connect(port, from);
        if (fd < 0) return -1;
        const std::string words = slot < halfRequests
                                      ? "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: "
                                      : "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (slot >= halfRequests) {
            int small = 4096;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        (void)send(fd, words.data(), words.size(), MSG_NOSIGNAL);
        return fd;
    };
    while (!stop.load()) {
        std::vector<pollfd> watched;
        for (int slot = 0; slot < slots; ++slot) {
            auto& fd = fds[static_cast<std::size_t>(slot)];
            if (fd < 0) {
                fd = open(slot);
                ++reconnects;
            }
            watched.push_back({fd, POLLRDHUP, 0});
        }
        if (poll(watched.data(), watched.size(), 100) <= 0) continue;
        for (int slot = 0; slot < slots; ++slot)
            if (watched[static_cast<std::size_t>(slot)].revents != 0) {
                close(fds[static_cast<std::size_t>(slot)]);
                fds[static_cast<std::size_t>(slot)] = -1;
            }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

struct Run {
    const char* name;
    int clients;                      // scrapers
    std::chrono::milliseconds pause;  // between a scraper's requests
    bool hostile;
};
const Run kRuns[] = {
    {"idle", 0, std::chrono::milliseconds(0), false},
    {"1 client", 1, std::chrono::milliseconds(0), false},
    {"50 clients", 50, std::chrono::milliseconds(0), false},
    {"hostile", 1, std::chrono::milliseconds(100), true},
};

void BM_WebLoad(benchmark::State& bench) {
    const Run& run = kRuns[bench.range(0)];
    const auto length = std::chrono::seconds(Setting("KLV_WEB_LOAD_SECONDS", 10));
    const auto tick = std::chrono::milliseconds(Setting("KLV_WEB_LOAD_TICK_MS", 250));

    NoNotice notice;
    SteppingClock clock;
    ProgramState program(clock);
    CComPort port;
    MeasuringSession session(program, port, notice, clock);
    session.Settings().wetChannel = 9;
    web::LiveService service(session, program, {"COM1"}, [&clock] { return clock.Now(); });
    std::string error;
    if (!service.Start(web::ListenAddress{"127.0.0.1", 0, false}, &error)) {
        bench.SkipWithError(error.c_str());
        return;
    }
    CTarvikDoc& doc = session.Doc();
    Readings& readings = session.LatestReadings();
    readings.presentMask = readings.acceptedMask = static_cast<std::uint16_t>(kAllChannelsMask);
    const int serverPort = service.Server().Port();

    for (auto _ : bench) {
        std::atomic<bool> stop{false};
        std::vector<std::vector<double>> times(static_cast<std::size_t>(run.clients));
        std::vector<std::size_t> refused(static_cast<std::size_t>(run.clients));
        std::size_t reconnects = 0;
        std::vector<std::thread> threads;
        if (run.hostile)
            threads.emplace_back(Harass, serverPort, 200, 100, std::cref(stop),
                                 std::ref(reconnects));
        for (std::size_t c = 0; c < times.size(); ++c)
            threads.emplace_back(Scrape, serverPort, run.pause, std::cref(stop), std::ref(times[c]),
                                 std::ref(refused[c]));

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
            session.StoreLatestReadings();  // the sample's snapshot is published here
            clock.now += 1;
            if (doc.SampleCount() == CTarvikDoc::kLastSlot) doc.SetSampleCount(0);
            work += std::chrono::duration<double>(Steady::now() - begin).count();
            ++ticks;
        }
        LoadFigures& out = figures[run.name];
        out.held = service.Server().OpenConnections();
        out.rssKiB = MemoryKiB("VmRSS");
        out.peakKiB = MemoryKiB("VmHWM");
        stop = true;
        for (std::thread& thread : threads) thread.join();
        bench.SetIterationTime(work / std::max(ticks, 1));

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
        bench.counters["held"] = out.held;
        bench.counters["reconnects"] = static_cast<double>(reconnects);
        bench.counters["rss_mib"] = static_cast<double>(out.rssKiB) / 1024.0;
    }
    bench.SetLabel(run.name);
}
BENCHMARK(BM_WebLoad)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The tick's own work with clients against an idle server.
    reporter.PrintInformation("BM_WebLoad/2", "BM_WebLoad/0");
    reporter.PrintInformation("BM_WebLoad/1", "BM_WebLoad/0");
    reporter.PrintInformation("BM_WebLoad/3", "BM_WebLoad/0");
    bool within = true;
    for (const auto& [name, f] : figures) {
        const bool late = f.latestLateMs > 100.0;
        within = within && !late;
        std::printf(
            "%s: latest tick %.2f ms after its plan (bar <= 100 ms)%s; /metrics p99 %.3f ms, "
            "%zu answered, %zu refused; %d connections held; RSS %ld KiB (peak %ld KiB)\n",
            name.c_str(), f.latestLateMs, late ? "  OVER THE BAR" : "", f.p99Ms, f.answered,
            f.refused, f.held, f.rssKiB, f.peakKiB);
    }
    if (figures.count("hostile") != 0) {
        const LoadFigures& f = figures["hostile"];
        const bool over = f.p99Ms >= 100.0 || f.refused != 0 || f.answered == 0;
        within = within && !over;
        std::printf(
            "hostile: /metrics p99 %.3f ms (bar < 100 ms), %zu of %zu scrapes failed (bar 0)%s\n",
            f.p99Ms, f.refused, f.answered + f.refused, over ? "  OVER THE BAR" : "");
    }
    benchmark::Shutdown();
    return within ? 0 : 1;
}
