// Line protocol as the monitor and the archive backfill write it: exact
// lines for a table of samples, read back by an independent parser, and the
// local-time reading of archive stamps around daylight-saving changes.
#include "lineprotocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "archivelines.h"
#include "lineparser.h"
#include "monitorrig.h"
#include "sampleoutput.h"
#include "testsupport.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Reading = ChannelView::Reading;

// One channel of the session's view of a sample, and the line it gives.
struct SampleCase {
    int channel;  // 1..10
    Reading reading;
    std::optional<double> temperature;
    std::optional<double> humidity;  // measured with the wet bulb, where given
    std::optional<double> dewPoint;
    std::optional<double> absoluteHumidity;
    const char* expected;  // "" for no line
};

// 15 December 2025 12:00:00 UTC.
constexpr std::int32_t kStamp = 1765800000;
constexpr auto kNone = std::nullopt;

// Values to the program's four decimals, in their shortest form.
const SampleCase kCases[] = {
    {1, Reading::Measured, 20.5, 55.25, 11.22626478210487, 9.839204696425538,
     R"(klv7306,channel=1,device=lab\ 1\,a\=b temperature=20.5,humidity=55.25,dew_point=11.2263,absolute_humidity=9.8392 1765800000000000000)"},
    {2, Reading::Held, 30.0, 50.0, 18.4, 15.2, ""},     // refused in this sample: the value before
    {3, Reading::Measured, -1.25, kNone, kNone, kNone,  // no wet reading in this sample
     R"(klv7306,channel=3,device=lab\ 1\,a\=b temperature=-1.25 1765800000000000000)"},
    {4, Reading::Measured, 12345.6789, 40.0, kNone, kNone,
     R"(klv7306,channel=4,device=lab\ 1\,a\=b temperature=12345.6789,humidity=40 1765800000000000000)"},
    {5, Reading::Absent, kNone, kNone, kNone, kNone, ""},  // reported, but nothing to write
    {6, Reading::Measured, 0.00004, 0.0, kNone, 0.0,       // 0 %: no dew point; rounds to 0, not -0
     R"(klv7306,channel=6,device=lab\ 1\,a\=b temperature=0,humidity=0,absolute_humidity=0 1765800000000000000)"},
    {7, Reading::Measured, static_cast<double>(21.3f), -0.0625, kNone, kNone,
     R"(klv7306,channel=7,device=lab\ 1\,a\=b temperature=21.3,humidity=-0.0625 1765800000000000000)"},
    {10, Reading::Measured, -0.000123, kNone, kNone, kNone,  // the wet bulb: no humidity of its own
     R"(klv7306,channel=10,device=lab\ 1\,a\=b temperature=-0.0001 1765800000000000000)"},
};

class SampleLines : public ::testing::Test {
protected:
    void SetUp() override {
        sample.slot = 0;
        sample.stamp = kStamp;
        sample.withHumidity = true;
        sample.wetChannel = 9;
        for (const auto& c : kCases) {
            ChannelView& channel = sample.channels[static_cast<std::size_t>(c.channel - 1)];
            channel.reading = c.reading;
            channel.temperature = c.temperature;
            channel.humidity = c.humidity;
            channel.dewPoint = c.dewPoint;
            channel.absoluteHumidity = c.absoluteHumidity;
            channel.humidityMeasured = c.reading == Reading::Measured && c.humidity.has_value();
        }
    }
    SampleView sample;
    ScopedTimeZone tz{"UTC"};
};

TEST_F(SampleLines, InfluxLinesAreExactAndReadBack) {
    const SampleOutput output{cli::OutputFormat::Influx, "lab 1,a=b", true};
    std::string expected;
    for (const auto& c : kCases)
        if (*c.expected) expected += std::string(c.expected) + '\n';
    const std::string lines = output.Lines(sample);
    EXPECT_EQ(lines, expected);

    // Every line read back gives the device name, the channel, the values
    // to four decimals and the time in nanoseconds.
    std::size_t start = 0;
    int count = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        const auto parsed = ParseLine(lines.substr(start, end - start));
        start = end + 1;
        ASSERT_TRUE(parsed) << lines.substr(start);
        ++count;
        EXPECT_EQ(parsed->measurement, "klv7306");
        EXPECT_EQ(parsed->tagOrder, "channel,device");
        EXPECT_EQ(parsed->tags.at("device"), "lab 1,a=b");
        EXPECT_EQ(parsed->timeNs, std::int64_t{kStamp} * 1'000'000'000);
        const ChannelView& channel = sample[std::stoi(parsed->tags.at("channel")) - 1];
        const std::map<std::string, std::optional<double>> sent = {
            {"temperature", channel.temperature},
            {"humidity", channel.humidity},
            {"dew_point", channel.dewPoint},
            {"absolute_humidity", channel.absoluteHumidity}};
        for (const auto& [key, value] : parsed->fields) {
            ASSERT_TRUE(sent.at(key)) << key;
            EXPECT_NEAR(value, *sent.at(key), 0.00005) << key;
        }
    }
    EXPECT_EQ(count, 6);

    // Without --wet no humidity field at all.
    const SampleOutput dry{cli::OutputFormat::Influx, "d", false};
    EXPECT_EQ(dry.Lines(sample).find("humidity"), std::string::npos);
}

TEST_F(SampleLines, TextLineCarriesHumiditiesAfterTemperaturesWithWet) {
    const SampleOutput withWet{cli::OutputFormat::Text, "d", true};
    EXPECT_EQ(
        withWet.Lines(sample),
        "2025-12-15 12:00:00\t20.5000\t-\t-1.2500\t12345.6789\t-\t0.0000\t21.3000\t-\t-\t-0.0001"
        "\t55.2500\t-\t-\t40.0000\t-\t0.0000\t-0.0625\t-\t-\t-"
        "\t11.2263\t-\t-\t-\t-\t-\t-\t-\t-\t-\n");
    const SampleOutput plain{cli::OutputFormat::Text, "d", false};
    EXPECT_EQ(plain.Lines(sample),
              "2025-12-15 "
              "12:00:00\t20.5000\t-\t-1.2500\t12345.6789\t-\t0.0000\t21.3000\t-\t-\t-0.0001\n");
}

// The alarm states come from the view: a field where the quantity has
// limits, a mark after a value in alarm.
TEST_F(SampleLines, AlarmStatesFromTheView) {
    sample.channels[0].temperatureAlarm = alarm_limits::State::Above;
    sample.channels[0].humidityAlarm = alarm_limits::State::Normal;
    sample.channels[2].temperatureAlarm = alarm_limits::State::Below;
    const SampleOutput influx{cli::OutputFormat::Influx, "d", true};
    const std::string lines = influx.Lines(sample);
    EXPECT_NE(lines.find("absolute_humidity=9.8392,alarm=1i,humidity_alarm=0i "), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("temperature=-1.25,alarm=-1i "), std::string::npos) << lines;
    EXPECT_EQ(CountOf(lines, "alarm="), 3u) << lines;
    const SampleOutput text{cli::OutputFormat::Text, "d", true};
    const std::string line = text.Lines(sample);
    EXPECT_NE(line.find("\t20.5000!\t-\t-1.2500!\t"), std::string::npos) << line;
    EXPECT_EQ(CountOf(line, "!"), 2u) << line;  // a normal state has no mark
}

TEST(LineProtocol, EscapingAndRefusedNames) {
    EXPECT_EQ(line_protocol::EscapeMeasurement("a b,c=d"), R"(a\ b\,c=d)");
    EXPECT_EQ(line_protocol::EscapeKeyOrTagValue("a b,c=d"), R"(a\ b\,c\=d)");
    EXPECT_EQ(line_protocol::EscapeKeyOrTagValue("/dev/serial/by-id/usb-FTDI_A-if00"),
              "/dev/serial/by-id/usb-FTDI_A-if00");
    for (const char* bad : {"", "a\nb", "tab\there", "back\\slash", "\xcf\xe5\xf7\xfc", "end\xd0"})
        EXPECT_FALSE(line_protocol::TagValueProblem(bad).empty()) << bad;
    EXPECT_TRUE(line_protocol::TagValueProblem("Лаборатория 3").empty());

    // Plain notation, a decimal point whatever the locale, shortest digits.
    EXPECT_EQ(line_protocol::FloatText(1e-7), "0.0000001");
    EXPECT_EQ(line_protocol::FloatText(1e20), "100000000000000000000");
    EXPECT_EQ(line_protocol::FloatText(0.1), "0.1");
    EXPECT_EQ(line_protocol::FloatText(1e300).substr(0, 2), "10");

    line_protocol::Point point{"m", {}, {{"a", kNaN}, {"b", -kInf}}, 1, {}};
    EXPECT_FALSE(line_protocol::Format(point));
    // Integer fields after the floats, with the protocol's "i".
    point.integers = {{"alarm", -1}, {"humidity alarm", 0}};
    EXPECT_EQ(line_protocol::Format(point), R"(m alarm=-1i,humidity\ alarm=0i 1)");
    point.fields = {{"t", 2.5}};
    EXPECT_EQ(line_protocol::Format(point), R"(m t=2.5,alarm=-1i,humidity\ alarm=0i 1)");
}

struct LocalCase {
    int year, month, day, hour, minute, second;
    std::optional<std::int64_t> epoch;
};

TEST(ArchiveTime, LocalTimeAcrossDaylightSavingChanges) {
    ScopedTimeZone tz("Europe/Berlin");
    const LocalCase cases[] = {
        {2026, 3, 29, 1, 59, 59, 1774745999},  // last second of winter time
        {2026, 3, 29, 2, 30, 0, 1774747800},   // skipped: read as 02:30 winter time
        {2026, 3, 29, 3, 0, 0, 1774746000},    // first second of summer time
        {2026, 10, 25, 2, 30, 0, 1792888200},  // twice: the first, in summer time
        {2026, 10, 25, 3, 0, 0, 1792893600},   {2024, 2, 29, 12, 0, 0, 1709204400},
        {2026, 2, 29, 12, 0, 0, std::nullopt}, {2026, 4, 31, 12, 0, 0, std::nullopt},
        {2026, 13, 1, 0, 0, 0, std::nullopt},  {2026, 1, 1, 24, 0, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalTimeToEpoch(c.year, c.month, c.day, c.hour, c.minute, c.second), c.epoch)
            << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute;
}

TEST(ArchiveTime, RecordsOfBothModelsBecomeLines) {
    ScopedTimeZone tz("UTC");
    // Ten-channel record: t0..t5 = 5 s, 4 min, 3 h, day 2, year 26, month 1;
    // channel 10, value -2.5 (0xC0200000).
    std::uint8_t ten[18] = {0, 6, 0, 5, 4, 3, 2, 26, 1, 0, 0, 0, 0, 10, 0xC0, 0x20, 0, 0};
    ArchiveLines tenLines{ArchiveDevice::Klv7306, "k"};
    EXPECT_EQ(tenLines.Lines(ten, sizeof ten),
              "klv7306,channel=10,device=k temperature=-2.5 1767323045000000000\n");
    EXPECT_EQ(tenLines.Lines(ten, 17), "");  // too short for the record
    ten[13] = 13;
    EXPECT_EQ(tenLines.Lines(ten, sizeof ten), "");  // no channel
    ten[13] = 1;
    ten[8] = 14;  // month 14
    ArchiveLines::Notes notes;
    EXPECT_EQ(tenLines.Lines(ten, sizeof ten, &notes), "");
    EXPECT_TRUE(notes.badTime);

    std::uint8_t eight[41] = {0, 6, 0, 5, 4, 3, 2, 26, 1};
    eight[9] = 0x41;  // channel 1: 10.0 = 0x41200000
    eight[10] = 0x20;
    eight[13] = 0x7F;  // channel 2: NaN
    eight[14] = 0xC0;
    const std::string lines = ArchiveLines{ArchiveDevice::Klv7306_8, "k"}.Lines(eight, 41);
    EXPECT_EQ(lines.substr(0, lines.find('\n')),
              "klv7306,channel=1,device=k temperature=10 1767323045000000000");
    EXPECT_EQ(lines.find("channel=2,"), std::string::npos);
    EXPECT_NE(lines.find("channel=8,device=k temperature=0 "), std::string::npos);
}

}  // namespace
