// Many instruments, many machines: the monitor and the archive as line
// protocol, unattended monitoring (--reconnect, --rotate).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "acquisitionrun.h"
#include "comport.h"
#include "lineparser.h"
#include "measurementfile.h"
#include "simulator.h"
#include "storerotation.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::unique_ptr<sim::Simulator> StartSimulator(sim::Options options) {
    auto s = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(s->Start(&error)) << error;
    return s;
}

class FleetTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
};

TEST_F(FleetTest, MonitorWritesLineProtocolAndMarkedLogs) {
    sim::Options options;
    sim::Readings readings;
    readings[0] = 25.0f;
    readings[3] = -12.5f;
    readings[9] = 20.0f;  // the wet bulb
    options.readings = {readings};
    auto simulator = StartSimulator(options);

    ToolResult tool = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "2",
                               "--format", "influx", "--wet", "10", "--name", "Bench 2,left"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const auto lines = Lines(tool.out);
    ASSERT_EQ(lines.size(), 6u) << tool.out;  // three channels, two samples
    std::set<std::int64_t> times;
    for (const auto& line : lines) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->tags.at("device"), "Bench 2,left");
        EXPECT_EQ(parsed->timeNs % 1'000'000'000, 0);
        times.insert(parsed->timeNs);
        // Every channel but the wet bulb has a humidity against it.
        EXPECT_EQ(parsed->fields.count("humidity"), parsed->tags.at("channel") == "10" ? 0u : 1u)
            << line;
    }
    EXPECT_EQ(times.size(), 2u);
    EXPECT_TRUE(
        lines[0].starts_with(R"(klv7306,channel=1,device=Bench\ 2\,left temperature=25,humidity=)"))
        << lines[0];
    EXPECT_NE(tool.out.find(R"(klv7306,channel=4,device=Bench\ 2\,left temperature=-12.5,)"),
              std::string::npos);
    // The wet bulb has no humidity or dew point of its own.
    EXPECT_NE(tool.out.find(R"(channel=10,device=Bench\ 2\,left temperature=20 )"),
              std::string::npos)
        << tool.out;
    for (const auto& line : Lines(tool.err))
        EXPECT_TRUE(line.starts_with("I! ") || line.starts_with("W! ") || line.starts_with("E! "))
            << line;
}

TEST_F(FleetTest, HumidityFollowsTheCoefficientInTheText) {
    sim::Options options;
    sim::Readings readings;
    readings[0] = 25.0f;
    readings[1] = 18.0f;
    options.readings = {readings};
    auto simulator = StartSimulator(options);
    auto humidity = [&](const char* coef) {
        ToolResult tool = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "1",
                                   "--wet", "2", "--coef", coef});
        EXPECT_EQ(tool.exitCode, 0) << tool.err;
        const auto fields = Lines(tool.out).at(0);
        // date time, ten temperatures, ten humidities, ten dew points
        std::vector<std::string> parts;
        std::istringstream in(fields);
        for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
        EXPECT_EQ(parts.size(), 31u) << fields;
        EXPECT_EQ(parts.at(13), "-");  // channel 3 not reported
        return parts.at(11);           // channel 1's humidity
    };
    EXPECT_NE(humidity("0.7"), humidity("1,2"));
}

TEST_F(FleetTest, ArchiveBackfillAcrossDaylightSavingChanges) {
    auto record = [](std::int8_t day, std::int8_t month, std::int8_t hour, std::int8_t minute,
                     std::int8_t second, std::int8_t channel, float value) {
        sim::ArchiveRecord r;
        r.time = {second, minute, hour, day, 26, month};
        r.channel = channel;
        r.values[0] = value;
        return r;
    };
    sim::Options options;
    options.archive = {record(29, 3, 1, 59, 59, 1, 5.5f),    record(29, 3, 3, 0, 0, 1, 5.75f),
                       record(25, 10, 1, 59, 59, 2, -0.5f),  record(25, 10, 2, 30, 0, 2, -1.0f),
                       record(25, 10, 3, 0, 0, 3, 12345.5f), record(25, 10, 3, 0, 0, 0, 1.0f)};
    auto simulator = StartSimulator(options);
    ToolResult tool =
        RunTool({"archive", "--port", simulator->DevicePath(), "--first", "0", "--last", "5",
                 "--format", "influx", "--tz", "Europe/Berlin", "--name", "store room"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(tool.out,
              "klv7306,channel=1,device=store\\ room temperature=5.5 1774745999000000000\n"
              "klv7306,channel=1,device=store\\ room temperature=5.75 1774746000000000000\n"
              "klv7306,channel=2,device=store\\ room temperature=-0.5 1792886399000000000\n"
              "klv7306,channel=2,device=store\\ room temperature=-1 1792888200000000000\n");
    // 12345.5 is no reading: no measurement, as a live run takes it.
    EXPECT_FALSE(fs::exists("Arhive.csv"));  // no --out: the lines only
    EXPECT_EQ(tool.err, "I! Считывание архива завершено\n");
}

TEST_F(FleetTest, ReconnectGoesOnAfterTheAdapterComesBack) {
    setenv("KLV7306_PORTS_DIR", dir.Path().c_str(), 1);
    sim::Options options;
    options.link = (dir.Path() / "COM1").string();
    options.hangupAfter = 3;
    auto first = StartSimulator(options);
    RunningTool tool({"monitor", "--port", "COM1", "--reconnect", "--samples", "5", "--format",
                      "influx", "--kr", "run.kr"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!first->LineDropped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(first->LineDropped());
    first.reset();  // the adapter is gone; a new one comes under the same name
    options.hangupAfter = 0;
    auto second = StartSimulator(options);
    ToolResult result = tool.Wait();
    unsetenv("KLV7306_PORTS_DIR");

    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::set<std::int64_t> times;
    std::set<std::string> points;
    for (const auto& line : Lines(result.out)) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed) << line;
        times.insert(parsed->timeNs);
        EXPECT_TRUE(
            points.insert(parsed->tags.at("channel") + "@" + std::to_string(parsed->timeNs)).second)
            << "twice: " << line;
    }
    EXPECT_EQ(times.size(), 5u);
    EXPECT_EQ(Lines(result.out).size(), 50u);
    EXPECT_GE(second->RepliesSent(), 2);
    EXPECT_EQ(Count(result.err, "W! link to COM1 lost"), 1u) << result.err;
    EXPECT_EQ(Count(result.err, "I! link to COM1 back"), 1u) << result.err;
    EXPECT_LE(Count(result.err, "WF error"), 1u) << result.err;  // once per loss at most
    for (const auto& line : Lines(result.err))                   // the port's write errors included
        EXPECT_TRUE(line.starts_with("I! ") || line.starts_with("W! ") || line.starts_with("E! "))
            << line;

    // The store went on where it stopped: five samples, and a gap. Line
    // protocol rotates its store, so the file carries the day.
    CTarvikDoc doc;
    FakeClock clock(0);
    const std::string dated = StoreRotation::DatedPath(
        "run.kr", StoreRotation::LocalDay(static_cast<std::int32_t>(std::time(nullptr))));
    ASSERT_TRUE(measurement_file::Open(dated, doc, clock).ok);
    ASSERT_EQ(doc.SampleCount(), 5);
    EXPECT_GE(doc.TimeStamps()[3] - doc.TimeStamps()[2], 3);
}

TEST_F(FleetTest, RotateSplitsTheStoreAtTheDayChange) {
    auto simulator = StartSimulator({});
    CTarvikDoc doc;
    AcquisitionSettings settings;
    Readings readings;
    ProgramState program;
    RecordingNotice notice;
    CComPort port;
    CIniFile iniFile;
    FakeClock clock(1797379197);  // 2026-12-15 23:59:57 UTC
    AcquisitionRun run(doc, settings, readings, program, port, iniFile, notice, clock);
    ConsoleLog log;
    StoreRotation rotation("day.kr", "day.csv", log);
    std::vector<std::int32_t> printed;
    run.onSampleStored = [&](int slot) {
        slot = rotation.OnSampleStored(doc, slot);
        printed.push_back(doc.TimeStamps()[slot]);
    };
    ASSERT_TRUE(run.Start(simulator->DevicePath(), "9600"));
    for (int tick = 0; tick < 400 && printed.size() < 5; ++tick) {
        const auto before = printed.size();
        run.Tick();
        if (printed.size() != before) clock.now += 1;  // one sample a second
    }
    run.Stop();
    ASSERT_EQ(printed.size(), 5u);
    ASSERT_TRUE(rotation.SaveStore(doc));

    // 23:59:57, :58, :59 in the first file; 00:00:00, :01 in the second.
    CTarvikDoc day1, day2;
    ASSERT_TRUE(measurement_file::Open("day-2026-12-15.kr", day1, clock).ok);
    ASSERT_TRUE(measurement_file::Open("day-2026-12-16.kr", day2, clock).ok);
    ASSERT_EQ(day1.SampleCount(), 3);
    ASSERT_EQ(day2.SampleCount(), 2);
    std::vector<std::int32_t> saved;
    for (const CTarvikDoc* d : {&day1, &day2})
        for (int i = 0; i < d->SampleCount(); ++i) {
            saved.push_back(d->TimeStamps()[i]);
            EXPECT_GT(d->Temperatures(0)[i], CTarvikDoc::kNoValue);
        }
    EXPECT_EQ(saved, printed);
    EXPECT_TRUE(fs::exists("day-2026-12-15.csv"));
    EXPECT_TRUE(fs::exists("day-2026-12-16.csv"));

    // Saving the same day again keeps the first file and adds a numbered one.
    ASSERT_TRUE(rotation.SaveStore(doc));
    EXPECT_TRUE(fs::exists("day-2026-12-16-2.kr"));
    EXPECT_EQ(StoreRotation::DatedPath("/var/lib/klv/lab.2.kr", "2026-01-02"),
              "/var/lib/klv/lab.2-2026-01-02.kr");
}

}  // namespace

namespace {

// --fast keeps the run's rules: the same file as the tick pace, also when
// every third reply is damaged and asked for again.
TEST_F(FleetTest, FastArchiveWritesWhatTheTickPaceWrites) {
    sim::Options options;
    options.paceLine = true;
    options.badChecksumEvery = 3;
    // A simulator for each run: a reply to a run's last request must not
    // reach the next run, and the damaged replies fall alike.
    auto run = [&](const char* speed, bool fast, const char* out) {
        auto simulator = StartSimulator(options);
        std::vector<std::string> args = {"archive", "--port", simulator->DevicePath(),
                                         "--speed", speed,    "--last",
                                         "12",      "--out",  out};
        if (fast) args.push_back("--fast");
        return RunTool(args);
    };
    for (const char* speed : {"115200", "9600"}) {
        ToolResult tick = run(speed, false, "tick.csv");
        ToolResult fast = run(speed, true, "fast.csv");
        ASSERT_EQ(tick.exitCode, 0) << tick.err;
        ASSERT_EQ(fast.exitCode, 0) << fast.err;
        EXPECT_EQ(ReadFileBytes("fast.csv"), ReadFileBytes("tick.csv")) << speed;
    }
    // A silent instrument ends the fast run by the same rule.
    auto silent = StartSimulator([] {
        sim::Options o;
        o.silent = true;
        return o;
    }());
    ToolResult tool = RunTool(
        {"archive", "--port", silent->DevicePath(), "--fast", "--last", "3", "--out", "none.csv"});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("Ошибка связи с устройством"), std::string::npos);
}

}  // namespace

namespace {

// A day's files that cannot be written do not cost the day's samples: they
// stay in the store until it is full.
TEST_F(FleetTest, RotationKeepsTheSamplesWhenTheFilesCannotBeWritten) {
    CTarvikDoc doc;
    doc.SetTimeStamp(0, 1797379199);  // 2026-12-15 23:59:59 UTC
    doc.Temperatures(0)[0] = 20.0;
    doc.SetSampleCount(1);
    doc.SetTimeStamp(1, 1797379200);  // the next day
    doc.Temperatures(0)[1] = 21.0;
    ConsoleLog log;
    StoreRotation rotation("no/such/folder/day.kr", "", log);
    EXPECT_EQ(rotation.OnSampleStored(doc, 1), 1);
    EXPECT_TRUE(rotation.Failed());
    EXPECT_EQ(doc.SampleCount(), 1);
    EXPECT_EQ(doc.Temperatures(0)[0], 20.0);
    EXPECT_EQ(doc.Temperatures(0)[1], 21.0);
}

// The sample that starts a fresh store keeps which of its values are held.
TEST_F(FleetTest, TheSampleMovedIntoAFreshStoreStaysHeld) {
    CTarvikDoc doc;
    doc.SetTimeStamp(0, 1797379199);  // 2026-12-15 23:59:59 UTC
    doc.Temperatures(0)[0] = 20.0;
    doc.HeldChannels()[0] = 0b10;
    doc.SetSampleCount(1);
    doc.SetTimeStamp(1, 1797379200);  // the next day
    doc.Temperatures(0)[1] = 21.0;
    doc.HeldChannels()[1] = 0b1;
    ConsoleLog log;
    StoreRotation rotation("day.kr", "", log);
    EXPECT_EQ(rotation.OnSampleStored(doc, 1), 0);
    EXPECT_EQ(doc.Temperatures(0)[0], 21.0);
    EXPECT_EQ(doc.HeldChannels()[0], 0b1);
    EXPECT_EQ(doc.HeldChannels()[1], 0);
}

}  // namespace
