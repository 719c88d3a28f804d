// The alarm options of `klv7306 monitor`: the forms taken, the reasons for
// those refused, and the limits in force once --limits and the command
// line are put together.
#include <gtest/gtest.h>

#include <fstream>

#include "monitorrig.h"
#include "testsupport.h"

namespace {

using alarm_limits::Limits;

// Puts the port in front, so the tests list just the options they are about. A refused list leaves
// as cli::UsageError, which the callers catch where they expect it.
MonitorOptions Parse(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", "COM1"});
    return ParseMonitorWords(args);
}

// Takes the channel number as typed, from 1, while the array counts from 0: channel 10 reads index
// 9. A 0 would wrap to a huge index. The reference points into o, which has to outlive it.
const alarm_limits::ChannelLimits& Channel(const MonitorOptions& o, int channel) {
    return o.alarms.settings.channels[static_cast<std::size_t>(channel - 1)];
}

TEST(AlarmOptions, FormsTakenAndRefused) {
    struct Case {
        std::vector<std::string> args;
        // Just the beginning of the expected text, so "--limits: " leaves open how the missing
        // file is described.
        const char* refusal;  // nullptr: taken
    };
    // The rows also pin which check speaks first: 86401 is read as a number and refused for its
    // range, while 1e9 already fails as a number because exponents are not taken.
    const Case cases[] = {
        {{"--alarm", "3:-5.5:8"}, nullptr},
        {{"--alarm", "3::8"}, nullptr},
        {{"--alarm", "5:-20:"}, nullptr},
        {{"--alarm", "10:0:0.25"}, nullptr},
        {{"--wet", "10", "--alarm-humidity", "2:30:60"}, nullptr},
        {{"--hysteresis", "0"}, nullptr},
        {{"--hysteresis", "1.5:5"}, nullptr},
        {{"--alarm", "3:1:8", "--on-alarm", "logger alarm"}, nullptr},
        {{"--alarm", "3::"}, "--alarm: '3::' gives neither a lower nor an upper limit"},
        {{"--alarm", "3:8"}, "--alarm: expected CH:LOW:HIGH, got '3:8'"},
        {{"--alarm", "3:1:8:9"}, "--alarm: expected CH:LOW:HIGH, got '3:1:8:9'"},
        {{"--alarm", "0:1:8"}, "--alarm channel: expected a whole number from 1 to 10, got '0'"},
        {{"--alarm", "11:1:8"}, "--alarm channel: expected a whole number from 1 to 10, got '11'"},
        {{"--alarm", "3:1,5:8"}, nullptr},  // a decimal comma, as in every number typed
        {{"--alarm", "3:1e1:80"}, "--alarm lower limit: expected a number, got '1e1'"},
        {{"--alarm", "3:1: 8"}, "--alarm upper limit: expected a number, got ' 8'"},
        {{"--alarm", "3:nan:8"}, "--alarm lower limit: expected a number, got 'nan'"},
        {{"--alarm", "3:1:inf"}, "--alarm upper limit: expected a number, got 'inf'"},
        {{"--alarm", "3:8:8"}, "--alarm 3:8:8: upper limit 8.00 is not above lower limit 8.00"},
        {{"--alarm", "3:9:-1"}, "--alarm 3:9:-1: upper limit -1.00 is not above lower limit 9.00"},
        {{"--alarm-humidity", "2:30:60"}, "--alarm-humidity needs the wet-bulb channel (--wet)"},
        {{"--hysteresis", "-0.5"}, "--hysteresis: a hysteresis cannot be negative, got '-0.5'"},
        {{"--hysteresis", "1:2:3"}, "--hysteresis: expected T or T:H, got '1:2:3'"},
        {{"--hysteresis", "1:"}, "--hysteresis: expected a number, got ''"},
        {{"--on-alarm", ""}, "--on-alarm: the command is empty"},
        {{"--alarm"}, "--alarm needs a value"},
        {{"--limits", "no-such.ini"}, "--limits: "},
        {{"--limits", "."}, "--limits: .: Is a directory"},
        {{"--alarm", "3:1:8", "--on-alarm-timeout", "0.25"}, nullptr},
        {{"--on-alarm-timeout", "0"}, "--on-alarm-timeout: expected seconds above 0"},
        {{"--on-alarm-timeout", "-5"}, "--on-alarm-timeout: expected seconds above 0"},
        {{"--on-alarm-timeout", "1e9"}, "--on-alarm-timeout: expected a number, got '1e9'"},
        {{"--on-alarm-timeout", "86401"}, "--on-alarm-timeout: expected seconds above 0"},
        {{"--on-alarm-timeout", "soon"}, "--on-alarm-timeout: expected a number, got 'soon'"},
    };
    // Stands before the loop because some rows name relative paths, which depend on the working
    // directory.
    TempWorkDir dir;
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + ' ';
        SCOPED_TRACE(line);
        try {
            Parse(c.args);
            // Reached when nothing was thrown, so a row that expects a refusal fails here.
            EXPECT_EQ(c.refusal, nullptr) << "taken";
        } catch (const cli::UsageError& error) {
            // Has to come before the comparison: starts_with must not be given a null pointer.
            // Being an ASSERT, it also ends the test, leaving the later rows untried.
            ASSERT_NE(c.refusal, nullptr) << error.text;
            EXPECT_TRUE(error.text.starts_with(c.refusal)) << error.text;
        }
    }
}

TEST(AlarmOptions, CommandLineLimitsCountOverTheFileForTheirChannel) {
    TempWorkDir dir;
    // The unnamed stream closes at the end of this statement, so the file is complete before Parse
    // reads it.
    std::ofstream("Limits.ini") << "[Hysteresis]\nTemperature=0,25\nHumidity=3\n"
                                   "[Channel1]\nEnabled=1\nTemperatureHigh=30\nHumidityHigh=60\n"
                                   "[Channel2]\nEnabled=1\nTemperatureLow=-5\n"
                                   "[Channel4]\nEnabled=0\nTemperatureLow=1\nHumidityLow=20\n";
    // Options stand on both sides of --limits to show that the file does not override an earlier
    // one. The later 1::35 replaces 1:10: whole: the lower limit ends up empty, not 10.
    const MonitorOptions o =
        Parse({"--alarm", "1:10:", "--limits", "Limits.ini", "--wet", "10", "--alarm", "1::35",
               "--alarm-humidity", "4::80", "--hysteresis", "1"});
    // Channel 1: the last --alarm in place of the file's temperature
    // limits, the file's humidity limit kept.
    EXPECT_EQ(Channel(o, 1).temperature.low, std::nullopt);
    // An empty optional never equals a number, so this also checks that the limit is set.
    EXPECT_EQ(Channel(o, 1).temperature.high, 35.0);
    EXPECT_EQ(Channel(o, 1).humidity.high, 60.0);
    EXPECT_EQ(Channel(o, 2).temperature.low, -5.0);
    // Switched off in the file: the command line's limits alone.
    EXPECT_TRUE(Channel(o, 4).enabled);
    // The file's TemperatureLow=1 is dropped with its disabled section, though the command line
    // enables the channel for humidity.
    EXPECT_FALSE(Channel(o, 4).temperature.Any());
    EXPECT_EQ(Channel(o, 4).humidity.low, std::nullopt);
    EXPECT_EQ(Channel(o, 4).humidity.high, 80.0);
    EXPECT_FALSE(Channel(o, 3).enabled);
    // A lone T in --hysteresis replaces 0.25 with 1 and leaves the file's humidity value of 3.
    EXPECT_EQ(o.alarms.settings.hysteresis.temperature, 1.0);
    EXPECT_EQ(o.alarms.settings.hysteresis.humidity, 3.0);
    // Channel 4 is enabled by --alarm-humidity and --wet is given, so neither of the two notes
    // expected below arises here.
    EXPECT_TRUE(o.alarms.note.empty());

    // Without --wet the file's humidity limits are not watched, and the log is told.
    const MonitorOptions dry = Parse({"--limits", "Limits.ini"});
    // The file's 60 is dropped with a note, whereas --alarm-humidity without --wet is refused
    // outright.
    EXPECT_FALSE(Channel(dry, 1).humidity.Any());
    EXPECT_EQ(Channel(dry, 1).temperature.high, 30.0);
    // Nor are limits of a channel the file leaves switched off.
    EXPECT_EQ(dry.alarms.note,
              "Limits.ini: limits of channel 4 are set but not enabled\n"
              "Limits.ini: the humidity limits of channel 1 are not watched without --wet");

    // A mistake in the file is a wrong argument naming the file and its line.
    std::ofstream("Bad.ini") << "[Channel1]\nTemperatureHigh=3O\n";
    try {
        Parse({"--limits", "Bad.ini"});
        // Without this the test would pass silently if the bad value were accepted.
        ADD_FAILURE() << "taken";
    } catch (const cli::UsageError& error) {
        EXPECT_NE(error.text.find("Bad.ini"), std::string::npos) << error.text;
        EXPECT_NE(error.text.find("line 2"), std::string::npos) << error.text;
    }
    EXPECT_FALSE(Parse({}).alarms.Watching());
    // Without the option the limit is 60 seconds. Both 60 and 0.25 are exact in binary, so plain
    // equality holds.
    EXPECT_EQ(Parse({}).alarms.onAlarmTimeout, 60.0);
    EXPECT_EQ(Parse({"--on-alarm-timeout", "0.25"}).alarms.onAlarmTimeout, 0.25);
}

}  // namespace
