// The line protocol of the tool against a real InfluxDB 1.x (Debian's
// influxd): a server on a temporary folder and a free loopback port takes
// the monitor's and the archive's output on /write, and a query gives back
// the values that were sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include "lineparser.h"
#include "loopbackhttp.h"
#include "serviceprocess.h"
#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

// influxd on a temporary folder and loopback ports, stopped at the end.
class InfluxServer {
public:
    bool Start(const fs::path& folder, std::string* why) {
        const std::string program =
            FirstExisting({"/usr/bin/influxd", "/usr/sbin/influxd", "/usr/local/bin/influxd"});
        if (program.empty()) {
            *why =
                "influxd is not installed (Debian package influxdb; scripts/deps.sh installs it)";
            return false;
        }
        httpPort_ = FreePort();
        const int rpcPort = FreePort();
        const fs::path config = folder / "influxd.conf";
        std::ofstream(config) << "reporting-enabled = false\n"
                              << "bind-address = \"127.0.0.1:" << rpcPort << "\"\n"
                              << "[meta]\n  dir = \"" << (folder / "meta").string() << "\"\n"
                              << "[data]\n  dir = \"" << (folder / "data").string() << "\"\n"
                              << "  wal-dir = \"" << (folder / "wal").string() << "\"\n"
                              << "  query-log-enabled = false\n"
                              << "[monitor]\n  store-enabled = false\n"
                              << "[http]\n  bind-address = \"127.0.0.1:" << httpPort_ << "\"\n"
                              << "  log-enabled = false\n"
                              << "[logging]\n  level = \"error\"\n";
        return process_.Start(
            program, {"-config", config.string()}, (folder / "influxd.log").string(),
            [this] { return Http(httpPort_, "GET", "/ping").status == 204; }, why);
    }
    int Port() const { return httpPort_; }

private:
    ServiceProcess process_;
    int httpPort_ = 0;
};

// (device, channel, time) -> field -> value
using Points =
    std::map<std::tuple<std::string, std::string, std::int64_t>, std::map<std::string, double>>;

void AddLines(const std::string& text, Points* points) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed) << line;
        auto& fields =
            (*points)[{parsed->tags.at("device"), parsed->tags.at("channel"), parsed->timeNs}];
        for (const auto& [key, value] : parsed->fields) fields[key] = value;
    }
}

// The rows of a query answer {"results":[{"series":[{"columns":[...],
// "values":[[...],...]}]}]}, each value as its JSON text (strings unquoted).
std::vector<std::vector<std::string>> Rows(const std::string& json) {
    std::vector<std::vector<std::string>> rows;
    std::size_t i = json.find("\"values\":[");
    if (i == std::string::npos) return rows;
    i += 10;
    while (i < json.size() && json[i] == '[') {
        ++i;
        std::vector<std::string> row;
        while (i < json.size() && json[i] != ']') {
            std::string value;
            if (json[i] == '"') {
                for (++i; i < json.size() && json[i] != '"'; ++i) {
                    if (json[i] == '\\') ++i;
                    value += json[i];
                }
                ++i;
            } else {
                while (i < json.size() && json[i] != ',' && json[i] != ']') value += json[i++];
            }
            row.push_back(value);
            if (json[i] == ',') ++i;
        }
        rows.push_back(row);
        i += 1;
        if (i < json.size() && json[i] == ',') ++i;
    }
    return rows;
}

// A server with the database klv, in a folder that is the working directory.
class InfluxDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(dir.Path(), &why)) << why;
        ASSERT_EQ(
            Http(server.Port(), "POST", "/query?q=" + UrlEncode("CREATE DATABASE klv")).status,
            200);
    }

    TempWorkDir dir;
    InfluxServer server;
    std::string why;
};

TEST_F(InfluxDb, WhatTheToolWritesReadsBackEqual) {
    ScopedTimeZone tz("Europe/Moscow");

    // Live samples of the simulator, humidity included.
    sim::Options live;
    sim::Readings readings;
    readings[0] = 21.3f;
    readings[4] = -7.125f;
    readings[9] = 17.0f;
    live.readings = {readings};
    sim::Simulator liveSim(live);
    ASSERT_TRUE(liveSim.Start(&why)) << why;
    ToolResult monitor = RunTool({"monitor", "--port", liveSim.DevicePath(), "--samples", "2",
                                  "--format", "influx", "--wet", "10", "--name", "Lab 1,west"});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;

    // Archive records of its generated archive.
    sim::Simulator archiveSim(sim::Options{});
    ASSERT_TRUE(archiveSim.Start(&why)) << why;
    ToolResult archive = RunTool({"archive", "--port", archiveSim.DevicePath(), "--first", "0",
                                  "--last", "20", "--format", "influx", "--name", "archive=A"});
    ASSERT_EQ(archive.exitCode, 0) << archive.err;

    Points sent;
    AddLines(monitor.out, &sent);
    AddLines(archive.out, &sent);
    ASSERT_EQ(sent.size(), 6u + 21u);
    for (const std::string* body : {&monitor.out, &archive.out}) {
        const HttpReply written = Http(server.Port(), "POST", "/write?db=klv&precision=ns", *body);
        ASSERT_EQ(written.status, 204) << written.body;
    }

    const HttpReply answer =
        Http(server.Port(), "GET",
             "/query?db=klv&epoch=ns&q=" +
                 UrlEncode("SELECT \"temperature\",\"humidity\",\"channel\",\"device\" FROM "
                           "\"klv7306\""));
    ASSERT_EQ(answer.status, 200) << answer.body;
    Points stored;
    for (const auto& row : Rows(answer.body)) {
        ASSERT_EQ(row.size(), 5u);
        auto& fields = stored[{row[4], row[3], std::stoll(row[0])}];
        if (row[1] != "null") fields["temperature"] = std::stod(row[1]);
        if (row[2] != "null") fields["humidity"] = std::stod(row[2]);
    }
    // The query reads the two measured fields back; the derived ones
    // (dew_point, absolute_humidity) go in beside them.
    for (auto& [point, fields] : sent) {
        fields.erase("dew_point");
        fields.erase("absolute_humidity");
    }
    EXPECT_EQ(stored, sent) << answer.body;
}

}  // namespace

namespace {

// Alarm states stored as integer fields, queried back; the --on-alarm
// command of the real tool sees its values in its environment, writes to
// the tool's standard error and holds no descriptor of the run.
TEST_F(InfluxDb, AlarmStatesReadBackAndTheCommandRunsApart) {
    ScopedTimeZone tz("UTC");

    sim::Options live;
    for (float value : {9.0f, 5.0f, 2.0f}) {  // above, normal, below
        sim::Readings readings;
        readings[0] = value;
        readings[1] = 20.0f;
        readings[9] = 15.0f;  // the wet bulb: channel 2 at 57.97 % against it
        live.readings.push_back(readings);
    }
    sim::Simulator simulator(live);
    ASSERT_TRUE(simulator.Start(&why)) << why;
    // The call of channel 2 (its only one) holds at a gate until the test
    // has seen its descriptors (it creates the file "gate"); channel 1's
    // calls go on meanwhile.
    RunningTool tool({"monitor", "--port", simulator.DevicePath(), "--samples", "3", "--format",
                      "influx", "--wet", "10", "--name", "cold room", "--kr", "run.kr", "--alarm",
                      "1:3:8", "--alarm-humidity", "2::50", "--on-alarm",
                      "env | grep '^KLV_' | sort > \"$KLV_CHANNEL-$KLV_STATE.env\"; "
                      "if [ $KLV_CHANNEL = 2 ]; then "
                      "echo $$ > pid.part; mv pid.part pid; "
                      "until [ -e gate ]; do sleep 0.02; done; fi"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists("pid") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists("pid"));
    // The command's shell: standard input from /dev/null, output to the
    // tool's standard error, nothing else (no port, no journal, no file).
    std::map<std::string, std::string> fds;
    std::string pid = ReadText("pid");
    pid.pop_back();  // the line feed
    for (const auto& fd : fs::directory_iterator("/proc/" + pid + "/fd"))
        fds[fd.path().filename().string()] = fs::read_symlink(fd.path()).string();
    WriteFileBytes("gate", {});
    ToolResult monitor = tool.Wait();
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    EXPECT_EQ(fds.size(), 3u);
    EXPECT_EQ(fds["0"], "/dev/null");
    EXPECT_TRUE(fds["1"].ends_with(".err")) << fds["1"];
    EXPECT_EQ(fds["2"], fds["1"]);
    ASSERT_EQ(Http(server.Port(), "POST", "/write?db=klv&precision=ns", monitor.out).status, 204);

    // (channel, time) -> alarm, humidity_alarm; "null" where the line has none.
    std::map<std::pair<std::string, std::int64_t>, std::pair<std::string, std::string>> sent;
    std::istringstream lines(monitor.out);
    for (std::string line; std::getline(lines, line);) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed) << line;
        const auto field = [&](const char* key) {
            const auto at = parsed->integers.find(key);
            return at == parsed->integers.end() ? std::string("null") : std::to_string(at->second);
        };
        // The wet bulb has no limits: no field, and so no row for the query.
        if (parsed->tags.at("channel") == "10") {
            EXPECT_TRUE(parsed->integers.empty()) << line;
            continue;
        }
        sent[{parsed->tags.at("channel"), parsed->timeNs}] = {field("alarm"),
                                                              field("humidity_alarm")};
    }
    ASSERT_EQ(sent.size(), 6u) << monitor.out;
    const HttpReply answer =
        Http(server.Port(), "GET",
             "/query?db=klv&epoch=ns&q=" +
                 UrlEncode("SELECT \"alarm\",\"humidity_alarm\",\"channel\" FROM \"klv7306\""));
    ASSERT_EQ(answer.status, 200) << answer.body;
    decltype(sent) stored;
    std::vector<std::string> channel1;
    for (const auto& row : Rows(answer.body)) {
        ASSERT_EQ(row.size(), 4u);
        stored[{row[3], std::stoll(row[0])}] = {row[1], row[2]};
        if (row[3] == "1") channel1.push_back(row[1]);
    }
    EXPECT_EQ(stored, sent) << answer.body;
    EXPECT_EQ(channel1, (std::vector<std::string>{"1", "0", "-1"}));

    // The commands run on their own: wait for their files.
    const auto done = [](const std::string& name) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(fs::exists(name) && ReadText(name).find("KLV_VALUE=") != std::string::npos) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(name) ? ReadText(name) : std::string();
    };
    for (const char* state : {"above", "normal", "below"}) {
        SCOPED_TRACE(state);
        const std::string env = done(std::string("1-") + state + ".env");
        EXPECT_NE(env.find(std::string("KLV_STATE=") + state + "\n"), std::string::npos) << env;
        EXPECT_NE(env.find("KLV_DEVICE=cold room\n"), std::string::npos) << env;
        EXPECT_NE(env.find("KLV_QUANTITY=temperature\n"), std::string::npos) << env;
    }
    EXPECT_NE(done("2-above.env").find("KLV_QUANTITY=humidity\nKLV_STATE=above\n"),
              std::string::npos);
}

}  // namespace
