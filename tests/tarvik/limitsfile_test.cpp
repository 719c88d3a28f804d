/*
 * Checks the alarm limits from single number to whole file: the number syntax, the INI text with
 * its error messages, and the reading and writing on disk. Most tests are tables of inputs with
 * the exact result or message expected, so a changed wording fails here. Parsing returns an
 * optional and fills an error string, while the file functions return a FileResult whose message
 * starts with the file's name. Channels are numbered from 1 in the text and from 0 in the
 * settings.
 */
#include "limitsfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "testsupport.h"

namespace {

using alarm_limits::LimitsSettings;
using alarm_limits::ParseLimits;
using alarm_limits::ParseLimitText;

// Expects a refusal and hands back its message. EXPECT is used because ASSERT cannot stand in a
// function that returns a value; if the text is accepted, the failure is recorded.
std::string ParseError(const std::string& text) {
    std::string error;
    EXPECT_FALSE(ParseLimits(text, &error).has_value()) << text;
    return error;
}

TEST(LimitText, TakesPointOrCommaAndEmptyAsNoLimit) {
    const struct {
        const char* text;
        // Two levels: an empty outer optional means the text is refused, an empty inner one means
        // it is valid and sets no limit. So a blank text gives an outer value holding nothing,
        // while "1e3" gives std::nullopt.
        std::optional<std::optional<double>> expected;
    } cases[] = {
        {"", std::optional<double>()},
        {"   ", std::optional<double>()},
        {"30", 30.0},
        {" 30,25 ", 30.25},
        {"-5.5", -5.5},
        {"0,0", 0.0},
        {"1e3", std::nullopt},
        {"+5", std::nullopt},
        {"0x10", std::nullopt},
        {"3,", std::nullopt},
        {",5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2.3", std::nullopt},
        {"-", std::nullopt},
        {"nan", std::nullopt},
        {"12 3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLimitText(c.text), c.expected) << c.text;
}

// Equality is exact, so the writer must keep enough digits for each double to come back as the
// same value.
TEST(LimitsFile, WrittenSettingsReadBackTheSame) {
    TempWorkDir dir;
    LimitsSettings settings;
    settings.hysteresis = {0.25, 3.5};
    settings.channels[2] = {true, {std::nullopt, 30.125}, {std::nullopt, std::nullopt}};
    // Limits of a channel that is switched off must survive the round trip too.
    settings.channels[9] = {false, {-20.0, -18.5}, {40.0, 60.0}};
    // Far beyond any reading, as a hand-edited file may hold: still written
    // without an exponent, which the reader refuses.
    settings.channels[3] = {true, {std::nullopt, std::nullopt}, {-2.2222222222222222e47, 1e-7}};
    ASSERT_TRUE(alarm_limits::WriteLimitsFile(alarm_limits::kLimitsFile, settings).ok);

    LimitsSettings read;
    const FileResult result = alarm_limits::ReadLimitsFile(alarm_limits::kLimitsFile, false, read);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(read == settings);
}

// Mixes CRLF with LF, both comment signs, spaces around '=' and a decimal comma. The error pointer
// may be null when the caller wants no message.
TEST(LimitsFile, HandWrittenFileWithCommentsCommasAndKeysLeftOut) {
    const auto parsed = ParseLimits(
        "; cold room\r\n[Channel3]\r\nEnabled = 1\r\nTemperatureHigh = 8,5\r\n\r\n"
        "# archive room\n[Channel10]\nHumidityHigh=60\n",
        nullptr);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->channels[2].enabled);
    EXPECT_EQ(parsed->channels[2].temperature.high, 8.5);
    EXPECT_FALSE(parsed->channels[2].temperature.low.has_value());
    // Limits alone do not switch a channel on: with Enabled left out it stays off, though its
    // humidity limit is kept.
    EXPECT_FALSE(parsed->channels[9].enabled);
    EXPECT_EQ(parsed->channels[9].humidity.high, 60.0);
    // With no [Hysteresis] section the defaults hold, 0.5 for temperature and 2.0 for humidity.
    EXPECT_EQ(parsed->hysteresis.temperature, 0.5);
    EXPECT_EQ(parsed->hysteresis.humidity, 2.0);
}

// Syntax mistakes name their line. A pair of limits is judged together, whichever key came first,
// so that message names the section instead, and equal limits are refused as well. Control
// characters come back spelled out, for example as \x1B, so printing the message does not send
// them to a terminal.
TEST(LimitsFile, MistakesAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[Channel3]\nTemperatureHigh=3O\n", "line 2: TemperatureHigh: '3O' is not a number"},
        {"[Channel11]\n", "line 1: unknown section [Channel11]"},
        {"[Channel0]\n", "line 1: unknown section [Channel0]"},
        {"[Channel03]\n", "line 1: unknown section [Channel03]"},
        {"[Channel3\n", "line 1: section name without ']'"},
        {"[Channel3]\nTemperatureMax=3\n", "line 2: unknown key TemperatureMax"},
        {"[Channel3]\nEnabled=yes\n", "line 2: Enabled: 'yes' is not a number"},
        {"[Channel3]\nEnabled=2\n", "line 2: Enabled is 0 or 1"},
        {"TemperatureHigh=3\n", "line 1: TemperatureHigh stands before any section"},
        {"[Channel3]\nTemperatureHigh\n", "line 2: expected key=value"},
        {"[Hysteresis]\nTemperature=-1\n",
         "line 2: Temperature: a hysteresis is a number of 0 or more"},
        {"[Hysteresis]\nHumidity=\n", "line 2: Humidity: a hysteresis is a number of 0 or more"},
        {"[Hysteresis]\nPressure=1\n", "line 2: unknown key Pressure in [Hysteresis]"},
        {"[Channel4]\nTemperatureHigh=5\nTemperatureLow=5\n",
         "[Channel4]: upper limit 5.00 is not above lower limit 5.00"},
        {"[Channel4]\nHumidityLow=70\nHumidityHigh=60\n",
         "[Channel4]: upper limit 60.00 is not above lower limit 70.00"},
        {"[Channel2]\nEnabled=1\n[Channel3]\n[Channel2]\nEnabled=0\n",
         "line 4: section [Channel2] given twice"},
        {"[Hysteresis]\n[ Hysteresis ]\n", "line 2: section [Hysteresis] given twice"},
        {"[Channel1]\nTemperatureHigh=3\x1b[2J\n",
         "line 2: TemperatureHigh: '3\\x1B[2J' is not a number"},
        {"[Channel1]\nTemp\x07\x7f=3\n", "line 2: unknown key Temp\\x07\\x7F"},
        {"[Chan\bnel1]\n", "line 1: unknown section [Chan\\x08nel1]"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << c.text;
}

TEST(LimitsFile, MissingFileIsNoLimitsAtStartButAnErrorWhenNamed) {
    TempWorkDir dir;
    LimitsSettings settings;
    // Set beforehand to show that a missing file resets the settings to their defaults and does
    // not just leave them alone.
    settings.channels[0].enabled = true;
    EXPECT_TRUE(alarm_limits::ReadLimitsFile("Limits.ini", true, settings).ok);
    EXPECT_TRUE(settings == LimitsSettings{});

    const FileResult named = alarm_limits::ReadLimitsFile("Limits.ini", false, settings);
    EXPECT_FALSE(named.ok);
    // Only the start is compared: rfind from position 0 matches nowhere but at the beginning. The
    // rest of the text is left open.
    EXPECT_EQ(named.message.rfind("Limits.ini: ", 0), 0u) << named.message;

    std::ofstream("Bad.ini") << "[Channel1]\nTemperatureLow=9\nTemperatureHigh=1\n";
    // The flag excuses a missing file only; one that exists with a mistake is still an error.
    const FileResult bad = alarm_limits::ReadLimitsFile("Bad.ini", true, settings);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, "Bad.ini: [Channel1]: upper limit 1.00 is not above lower limit 9.00");
}

// Limits.ini may be pointed anywhere: only a small regular file is read,
// and nothing makes the read wait or eat memory.
TEST(LimitsFile, OnlyASmallRegularFileIsRead) {
    TempWorkDir dir;
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that simply opened it would hang the test.
    ASSERT_EQ(mkfifo("fifo.ini", 0600), 0);
    std::filesystem::create_directory("folder.ini");
    // The section line and the newline come on top of 64 KiB of comment, so the file is 12 bytes
    // too long.
    std::ofstream("large.ini") << "[Channel1]\n" << std::string(64 * 1024, ';') << "\n";
    // Starts with the UTF-8 byte order mark, which must not become part of the first section's
    // name.
    std::ofstream("marked.ini") << "\xEF\xBB\xBF[Channel1]\nEnabled=1\nTemperatureHigh=30\n";
    // The two lines before the filler take 11 + 10 = 21 bytes, so the file is exactly 65536 bytes
    // long: the limit itself is still allowed.
    std::ofstream("exactly.ini") << "[Channel1]\nEnabled=1\n" << std::string(64 * 1024 - 21, ';');
    const struct {
        const char* path;
        const char* error;  // nullptr: read
    } cases[] = {
        {"fifo.ini", "fifo.ini: not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"folder.ini", "folder.ini: Is a directory"},
        {"large.ini", "large.ini: larger than 64 KiB"},
        {"marked.ini", nullptr},
        {"exactly.ini", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The outcome must be the same either way, because each of these paths exists.
        for (const bool missingIsEmpty : {false, true}) {
            LimitsSettings settings;
            const FileResult read = alarm_limits::ReadLimitsFile(c.path, missingIsEmpty, settings);
            EXPECT_EQ(read.ok, c.error == nullptr);
            if (c.error)
                EXPECT_EQ(read.message, c.error);
            else
                EXPECT_TRUE(settings.channels[0].enabled);
        }
    }
    LimitsSettings marked;
    ASSERT_TRUE(alarm_limits::ReadLimitsFile("marked.ini", false, marked).ok);
    EXPECT_EQ(marked.channels[0].temperature.high, 30.0);
}

// Channel3 has a limit but no Enabled key, and Channel7 has one with Enabled=0, giving indexes 2
// and 6. Channel1 is on, and Channel4 is off with no limit to lose, so neither is named.
TEST(LimitsFile, LimitsThatCanNeverFireAreNamed) {
    const auto parsed = ParseLimits(
        "[Channel1]\nEnabled=1\nTemperatureHigh=30\n[Channel3]\nHumidityLow=20\n"
        "[Channel4]\nEnabled=0\n[Channel7]\nEnabled=0\nTemperatureLow=-5\n",
        nullptr);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(alarm_limits::ChannelsSetButNotEnabled(*parsed), (std::vector<int>{2, 6}));
}

}  // namespace
