// `klv7306 monitor --listen` as Prometheus and browsers meet it: the real
// tool on the simulator, a real Prometheus (Debian's) scraping it on the
// loopback, and the server's bounds against misbehaving clients.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "loopbackhttp.h"
#include "serviceprocess.h"
#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Prometheus on a folder of its own, scraping one target once a second.
class PrometheusServer {
public:
    bool Start(const fs::path& folder, int target, std::string* why) {
        const std::string program =
            FirstExisting({"/usr/bin/prometheus", "/usr/local/bin/prometheus"});
        if (program.empty()) {
            *why =
                "prometheus is not installed (Debian package prometheus; scripts/deps.sh "
                "installs it)";
            return false;
        }
        port_ = FreePort();
        const fs::path config = folder / "prometheus.yml";
        std::ofstream(config) << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                              << "scrape_configs:\n  - job_name: klv7306\n"
                              << "    static_configs:\n      - targets: ['127.0.0.1:" << target
                              << "']\n";
        return process_.Start(
            program,
            {"--config.file=" + config.string(),
             "--storage.tsdb.path=" + (folder / "tsdb").string(),
             "--web.listen-address=127.0.0.1:" + std::to_string(port_), "--log.level=warn"},
            (folder / "prometheus.log").string(),
            [this] { return Http(port_, "GET", "/-/ready").status == 200; }, why);
    }
    // The instant vector of an expression: labels -> value.
    std::map<std::map<std::string, std::string>, double> Query(const std::string& expression) {
        std::map<std::map<std::string, std::string>, double> out;
        const HttpReply reply = Http(port_, "GET", "/api/v1/query?query=" + UrlEncode(expression));
        if (reply.status != 200) {
            ADD_FAILURE() << expression << ": " << reply.status << ' ' << reply.body;
            return out;
        }
        const nlohmann::json answer = nlohmann::json::parse(reply.body);
        for (const auto& sample : answer["data"]["result"]) {
            std::map<std::string, std::string> labels;
            for (const auto& [name, value] : sample["metric"].items())
                if (name != "instance" && name != "job" && name != "__name__")
                    labels[name] = value.get<std::string>();
            out[labels] = std::stod(sample["value"][1].get<std::string>());
        }
        return out;
    }
    std::string Targets() { return Http(port_, "GET", "/api/v1/targets").body; }
    // Queries until check holds, at most 20 s.
    template <typename Check>
    bool WaitFor(const std::string& expression, Check check) {
        for (int i = 0; i < 40; ++i) {
            if (check(Query(expression))) return true;
            std::this_thread::sleep_for(500ms);
        }
        return false;
    }

private:
    ServiceProcess process_;
    int port_ = 0;
};

// The tool on the simulator with --listen, stopped by SIGTERM at the end.
class LiveTool : public ::testing::Test {
protected:
    void StartTool(std::vector<std::string> extra = {}) {
        sim::Readings readings;
        readings[0] = 21.25f;
        readings[2] = -7.5f;
        readings[9] = 18.0f;
        sim::Options options;
        options.readings = {readings};
        simulator = std::make_unique<sim::Simulator>(options);
        ASSERT_TRUE(simulator->Start(&why)) << why;
        port = FreePort();
        std::vector<std::string> args{
            "monitor", "--port", simulator->DevicePath(), "--no-journal", "--wet",
            "10",      "--name", "bench \"A\"",           "--listen",     std::to_string(port),
            "--alarm", "3::-10"};
        args.insert(args.end(), extra.begin(), extra.end());
        tool = std::make_unique<RunningTool>(args);
        for (int i = 0; i < 100 && Http(port, "GET", "/api/current").status != 200; ++i)
            std::this_thread::sleep_for(100ms);
    }
    void TearDown() override {
        if (!tool) return;
        kill(tool->Pid(), SIGTERM);
        const ToolResult result = tool->Wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }

    TempWorkDir dir;
    std::string why;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<RunningTool> tool;
    int port = 0;
};

TEST_F(LiveTool, PrometheusScrapesTheSimulatorsValues) {
    StartTool();
    PrometheusServer prometheus;
    ASSERT_TRUE(prometheus.Start(dir.Path(), port, &why)) << why;
    const std::string device = "bench \"A\"";
    using Series = std::map<std::map<std::string, std::string>, double>;
    const Series expected = {{{{"device", device}, {"channel", "1"}}, 21.25},
                             {{{"device", device}, {"channel", "3"}}, -7.5},
                             {{{"device", device}, {"channel", "10"}}, 18.0}};
    Series seen;
    EXPECT_TRUE(prometheus.WaitFor("klv7306_temperature_celsius",
                                   [&](const Series& s) {
                                       seen = s;
                                       return s == expected;
                                   }))
        << "seen " << seen.size() << " series";
    // The target's own health: Prometheus read every line of the exposition.
    EXPECT_EQ(prometheus.Query("up{job=\"klv7306\"}"), (Series{{{}, 1.0}})) << prometheus.Targets();
    EXPECT_EQ(prometheus.Query("klv7306_up"), (Series{{{{"device", device}}, 1.0}}));
    const Series samples = prometheus.Query("klv7306_samples_total");
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_GT(samples.begin()->second, 0.0);
    const Series humidity = prometheus.Query("klv7306_relative_humidity_ratio");
    ASSERT_EQ(humidity.size(), 2u);  // none for the wet bulb itself
    EXPECT_FALSE(humidity.count({{"device", device}, {"channel", "10"}}));
    const Series alarm = prometheus.Query("klv7306_alarm_state");
    EXPECT_EQ(alarm,
              (Series{{{{"device", device}, {"channel", "3"}, {"quantity", "temperature"}}, 1.0}}));
}

// Hostile clients on one thread, bounded in number and time: connections
// that send half a request and event streams that never read, each opened
// again whenever the server drops it, from other loopback addresses.
class HostileClients {
public:
    HostileClients(int port, int halfRequests, int deafStreams)
        : thread_([=, this] { Run(port, halfRequests, deafStreams); }) {}
    ~HostileClients() {
        stop_ = true;
        thread_.join();
    }
    int Reconnects() const { return reconnects_.load(); }

private:
    void Run(int port, int halfRequests, int deafStreams) {
        std::vector<int> fds(static_cast<std::size_t>(halfRequests + deafStreams), -1);
        while (!stop_.load()) {
            std::vector<pollfd> watched;
            for (std::size_t slot = 0; slot < fds.size(); ++slot) {
                if (fds[slot] < 0) {
                    const std::string from = "127.0.0." + std::to_string(2 + slot % 10);
                    fds[slot] = ConnectLoopback(port, from.c_str());
                    const std::string words =
                        static_cast<int>(slot) < halfRequests
                            ? "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: "
                            : "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                    (void)send(fds[slot], words.data(), words.size(), MSG_NOSIGNAL);
                    ++reconnects_;
                }
                watched.push_back({fds[slot], POLLRDHUP, 0});
            }
            if (poll(watched.data(), watched.size(), 100) <= 0) continue;
            for (std::size_t slot = 0; slot < fds.size(); ++slot)
                if (watched[slot].revents != 0) {
                    close(fds[slot]);
                    fds[slot] = -1;
                }
        }
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> reconnects_{0};
    std::thread thread_;
};

// 200 held half-requests and 100 event streams that never read: a real
// Prometheus scraping once a second still gets every scrape.
TEST_F(LiveTool, PrometheusMissesNoScrapeBesideHostileClients) {
    StartTool();
    HostileClients hostile(port, 200, 100);
    PrometheusServer prometheus;
    ASSERT_TRUE(prometheus.Start(dir.Path(), port, &why)) << why;
    using Series = std::map<std::map<std::string, std::string>, double>;
    // Twelve scrapes or more in the last 15 s, every one of them up.
    const auto scrapes = [&](const char* expression) {
        const Series s = prometheus.Query(expression);
        return s.empty() ? 0.0 : s.begin()->second;
    };
    EXPECT_TRUE(
        prometheus.WaitFor("count_over_time(up{job=\"klv7306\"}[15s])",
                           [&](const Series& s) { return !s.empty() && s.begin()->second >= 12; }))
        << prometheus.Targets();
    const double all = scrapes("count_over_time(up{job=\"klv7306\"}[15s])");
    EXPECT_EQ(scrapes("sum_over_time(up{job=\"klv7306\"}[15s])"), all) << prometheus.Targets();
    EXPECT_GT(hostile.Reconnects(), 300);  // the server dropped and took them again
}

TEST_F(LiveTool, BadClientsAreAnsweredWithinTheBounds) {
    StartTool();
    HttpReply post = Http(port, "POST", "/metrics", "x");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.headers["allow"], "GET, HEAD");
    EXPECT_EQ(Http(port, "DELETE", "/").status, 405);
    EXPECT_EQ(HttpRaw(port, "GET /" + std::string(9000, 'x') + " HTTP/1.1\r\n\r\n").status, 414);
    std::string headers;
    for (int i = 0; i < 10; ++i)
        headers += "X-" + std::to_string(i) + ": " + std::string(1000, 'y') + "\r\n";
    EXPECT_EQ(HttpRaw(port, "GET /metrics HTTP/1.1\r\n" + headers + "\r\n").status, 431);

    // A byte a second: answered 408 at the head's deadline, and the others
    // are served meanwhile.
    auto slow = std::async(std::launch::async, [&] {
        const int fd = ConnectLoopback(port);
        const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (char c : request) {
            if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
            char probe;
            const std::string got = ReadUntilClosed(fd, 1000);
            if (!got.empty()) return got;
            if (recv(fd, &probe, 1, MSG_DONTWAIT) == 0) break;
        }
        close(fd);
        return std::string();
    });
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 200);
    EXPECT_EQ(slow.get().rfind("HTTP/1.1 408", 0), 0u);

    // 100 connections at once from one address: each is answered, or
    // closed at once beyond the 64 one address may hold, and the server
    // serves on.
    std::vector<std::future<int>> clients;
    for (int i = 0; i < 100; ++i)
        clients.push_back(
            std::async(std::launch::async, [&] { return Http(port, "GET", "/metrics").status; }));
    int served = 0, closed = 0;
    for (auto& client : clients) {
        const int status = client.get();
        served += status == 200;
        closed += status == 0;
    }
    EXPECT_EQ(served + closed, 100);
    EXPECT_GE(served, 64);
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 200);
}

// A port already taken ends the run before it starts, with the reason; an
// address open to the network is warned about, the loopback is not.
TEST_F(LiveTool, APortInUseExitsBeforeTheRun) {
    StartTool({"--format", "influx"});
    ToolResult second = RunTool({"monitor", "--port", simulator->DevicePath(), "--kr", "second.kr",
                                 "--listen", "127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("Address already in use"), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists("second.kr.journal"));
    EXPECT_EQ(second.out, "");

    kill(tool->Pid(), SIGTERM);
    const ToolResult first = tool->Wait();
    tool.reset();
    EXPECT_EQ(first.err.find("W! "), std::string::npos) << first.err;  // the loopback default

    for (const char* loopback : {"127.0.0.1", "[::1]", "localhost"}) {
        const ToolResult local = RunTool(
            {"monitor", "--port", simulator->DevicePath(), "--no-journal", "--samples", "1",
             "--format", "influx", "--listen", loopback + (":" + std::to_string(FreePort()))});
        EXPECT_EQ(local.exitCode, 0) << local.err;
        EXPECT_EQ(local.err.find("W! "), std::string::npos) << local.err;
    }
    // Every interface: the addresses a browser can use are named, 0.0.0.0 is not.
    const std::string free = std::to_string(FreePort());
    const ToolResult open =
        RunTool({"monitor", "--port", simulator->DevicePath(), "--no-journal", "--samples", "1",
                 "--format", "influx", "--listen", "0.0.0.0:" + free});
    EXPECT_EQ(open.exitCode, 0) << open.err;
    EXPECT_NE(open.err.find("W! The live page and /metrics on 0.0.0.0:" + free), std::string::npos)
        << open.err;
    EXPECT_NE(open.err.find("http://127.0.0.1:" + free + "/ (Prometheus"), std::string::npos)
        << open.err;
    EXPECT_EQ(open.err.find("http://0.0.0.0"), std::string::npos) << open.err;
}

// A name that does not resolve says so, and ends the run before it starts.
TEST_F(LiveTool, AnUnknownHostNameSaysSo) {
    const ToolResult run = RunTool({"monitor", "--port", "COM1", "--no-journal", "--listen",
                                    "no-such-host.invalid:" + std::to_string(FreePort())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the name no-such-host.invalid does not resolve"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Invalid argument"), std::string::npos) << run.err;
}

}  // namespace
