// Alarm limits in a `klv7306 monitor` run over the instrument's replies:
// values crossing both limits and back, the log lines, the output's marks
// and fields, and the --on-alarm command with its environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "instrumentresponder.h"
#include "lineparser.h"
#include "monitorrig.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

constexpr float kWetBulb = 15.0f;  // channel 10, the wet bulb: channel 2 at 57.97 % against it

// Channel 1's values per sample (NaN: no reading), channel 2 at 20 °C
// with a humidity limit alone, channel 10 the wet bulb.
std::vector<sim::Readings> Replies(const std::vector<float>& channel1) {
    std::vector<sim::Readings> replies;
    for (float value : channel1) {
        sim::Readings r;
        if (!std::isnan(value)) r[0] = value;
        r[1] = 20.0f;
        r[9] = kWetBulb;
        replies.push_back(r);
    }
    return replies;
}

// Above, inside the hysteresis band, normal, below, lost twice, normal.
const std::vector<float> kCrossing = {5.0f, 9.0f, 7.5f, 6.5f, 2.0f, NAN, NAN, 4.5f};
const std::vector<std::string> kLimits = {"--wet",        "10", "--alarm",          "1:3:8",
                                          "--hysteresis", "1",  "--alarm-humidity", "2::50"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Waits for a file the --on-alarm command writes (it runs on its own) to
// hold the part count times, the last one at its end.
std::string WaitForFile(const fs::path& path, const std::string& ending, std::size_t count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path) && (text = ReadText(path)).ends_with(ending) &&
            CountOf(text, ending) >= count)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
}

class AlarmRun : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"Asia/Kolkata"};  // +05:30, a zone offset with minutes
};

TEST_F(AlarmRun, LineProtocolCarriesTheStatesAndTheLogTellsTheTransitions) {
    MonitorRig rig(With(kLimits, {"--format", "influx"}));
    sim::Options instrument;
    instrument.readings = Replies(kCrossing);
    rig.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(static_cast<long>(kCrossing.size())));

    // sample -> channel -> field -> value
    std::map<std::int64_t, std::map<std::string, std::map<std::string, std::int64_t>>> states;
    for (const auto& line : rig.out.Lines()) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed) << line;
        const std::int64_t sample =
            parsed->timeNs / 1'000'000'000 - rig.session->Doc().TimeStamps()[0];
        states[sample][parsed->tags.at("channel")] = parsed->integers;
    }
    const std::vector<std::int64_t> alarm = {0, 1, 1, 0, -1, 99, 99, 0};  // 99: no line
    for (std::size_t s = 0; s < alarm.size(); ++s) {
        SCOPED_TRACE("sample " + std::to_string(s));
        const auto& sample = states[static_cast<std::int64_t>(s)];
        if (alarm[s] == 99) {
            EXPECT_FALSE(sample.count("1"));
        } else {
            const std::map<std::string, std::int64_t> expected = {{"alarm", alarm[s]}};
            EXPECT_EQ(sample.at("1"), expected);
        }
        const std::map<std::string, std::int64_t> humid = {{"humidity_alarm", 1}};
        EXPECT_EQ(sample.at("2"), humid);
        EXPECT_TRUE(sample.at("10").empty());  // no limits, no field
    }
    const std::string err = rig.err.Text();
    EXPECT_TRUE(
        err.ends_with("W! channel 2 humidity 57.97 above the upper limit 50\n"
                      "W! channel 1 temperature 9 above the upper limit 8\n"
                      "I! channel 1 temperature 6.5 back to normal\n"
                      "W! channel 1 temperature 2 below the lower limit 3\n"
                      "W! channel 1 temperature: reading lost while below its limit\n"
                      "I! channel 1 temperature 4.5 back to normal\n"))
        << err;
    EXPECT_EQ(CountOf(err, "channel"), 6u) << err;
}

TEST_F(AlarmRun, TextMarksValuesInAlarm) {
    MonitorRig rig(kLimits);
    sim::Options instrument;
    instrument.readings = Replies({5.0f, 9.0f});
    rig.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(2));
    const auto lines = rig.out.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\t5.0000\t20.0000\t"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\t9.0000!\t20.0000\t"), std::string::npos) << lines[1];
    for (const auto& line : lines) {
        // Channel 2's humidity, before the dew points' columns.
        EXPECT_NE(line.find("\t57.9664!\t"), std::string::npos) << line;
        EXPECT_EQ(CountOf(line, "!"), line == lines[0] ? 1u : 2u) << line;
    }
    // Without a limit nothing is marked.
    MonitorRig plain({"--wet", "10"});
    plain.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(plain.Begin());
    ASSERT_TRUE(plain.RunSamples(2));
    EXPECT_EQ(CountOf(plain.out.Text(), "!"), 0u);
    EXPECT_EQ(CountOf(plain.err.Text(), "channel"), 0u) << plain.err.Text();
}

// The command learns each transition from its environment; one that fails
// is logged and the run goes on.
TEST_F(AlarmRun, TheCommandGetsEachTransitionInItsEnvironment) {
    MonitorRig rig(With(kLimits, {"--on-alarm",
                                  "env | grep '^KLV_' | sort >> calls; echo --- >> calls; "
                                  "[ \"$KLV_STATE\" != below ]"}));
    sim::Options instrument;
    instrument.readings = Replies(kCrossing);
    rig.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(rig.Begin());
    // A sample at a time, each command's file complete before the next
    // transition, so the file keeps the order.
    std::size_t calls = 0;
    for (std::size_t s = 0; s < kCrossing.size(); ++s) {
        ASSERT_TRUE(rig.RunSamples(1));
        calls += s == 0 || s == 1 || s == 3 || s == 4 || s == 7 ? 1 : 0;
        const std::string text = WaitForFile("calls", "---\n", calls);
        ASSERT_EQ(CountOf(text, "---\n"), calls) << "sample " << s << "\n" << text;
    }
    ASSERT_TRUE(rig.RunSamples(1));  // reaps the last command
    const CTarvikDoc& doc = rig.session->Doc();
    const auto time = [&](int slot) {
        const std::time_t t = doc.TimeStamps()[slot];
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+05:30", &local);
        return std::string(text);
    };
    const auto call = [&](const char* channel, const char* quantity, const char* state,
                          const char* value, const char* limit, int slot) {
        return std::string("KLV_CHANNEL=") + channel + "\nKLV_DEVICE=COM1\nKLV_LIMIT=" + limit +
               "\nKLV_QUANTITY=" + quantity + "\nKLV_STATE=" + state + "\nKLV_TIME=" + time(slot) +
               "\nKLV_VALUE=" + value + "\n---\n";
    };
    EXPECT_EQ(ReadText("calls"), call("2", "humidity", "above", "57.97", "50", 0) +
                                     call("1", "temperature", "above", "9", "8", 1) +
                                     call("1", "temperature", "normal", "6.5", "", 3) +
                                     call("1", "temperature", "below", "2", "3", 4) +
                                     call("1", "temperature", "normal", "4.5", "", 7));
    EXPECT_EQ(
        CountOf(rig.err.Text(),
                "The --on-alarm command for channel 1 temperature below ended with status 1\n"),
        1u)
        << rig.err.Text();
}

// A channel's command runs alone: a transition meanwhile waits, and only
// the latest one of the quantity runs once the command has ended.
TEST_F(AlarmRun, OneCommandAtATimePerChannel) {
    // Each call holds until the test lets it go by creating its gate file.
    // A file cannot be missed: the command finds it whenever it looks.
    MonitorRig rig({"--alarm", "1:3:8", "--on-alarm",
                    "echo \"$KLV_STATE start\" >> calls; "
                    "until [ -e gate-$KLV_STATE ]; do sleep 0.02; done; "
                    "echo \"$KLV_STATE end\" >> calls"});
    sim::Options instrument;
    instrument.readings = Replies({9.0f, 5.0f, 2.0f});  // above, normal, below
    rig.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(1));
    ASSERT_EQ(WaitForFile("calls", "above start\n"), "above start\n");
    ASSERT_TRUE(rig.RunSamples(2));
    EXPECT_EQ(ReadText("calls"), "above start\n");  // normal and below wait

    WriteFileBytes("gate-above", {});
    EXPECT_EQ(WaitForFile("calls", "above end\n"), "above start\nabove end\n");
    // The next tick starts the latest transition; the one it replaced never runs.
    ASSERT_TRUE(rig.Step());
    EXPECT_EQ(WaitForFile("calls", "below start\n"), "above start\nabove end\nbelow start\n");
    WriteFileBytes("gate-below", {});
    EXPECT_EQ(WaitForFile("calls", "below end\n"),
              "above start\nabove end\nbelow start\nbelow end\n");
    WriteFileBytes("gate-normal", {});  // never called, but nothing may wait on it
}

}  // namespace
