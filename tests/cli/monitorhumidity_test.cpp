// `klv7306 monitor` as a psychrometer: dew point and absolute humidity in its
// output, the ice bulb, and calibration corrections from the command line
// and from Corrections.ini.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "instrumentresponder.h"
#include "lineparser.h"
#include "monitorrig.h"
#include "psychrometry.h"
#include "tools.h"

namespace {

sim::Readings Reply(std::map<int, float> values) {  // channel 1..10 -> reading
    sim::Readings r;
    for (const auto& [channel, value] : values) r[static_cast<std::size_t>(channel - 1)] = value;
    return r;
}

// The run's lines for one sample of these readings.
std::vector<std::string> OneSample(std::vector<std::string> args, const sim::Readings& reply,
                                   std::string* log = nullptr) {
    MonitorRig rig(std::move(args));
    sim::Options instrument;
    instrument.readings = {reply};
    rig.line.responder = InstrumentResponder(instrument);
    EXPECT_TRUE(rig.Begin());
    EXPECT_TRUE(rig.RunSamples(1));
    if (log) *log = rig.err.Text();
    return rig.out.Lines();
}

std::map<int, ParsedLine> ByChannel(const std::vector<std::string>& lines) {
    std::map<int, ParsedLine> channels;
    for (const std::string& line : lines) {
        const auto parsed = ParseLine(line);
        EXPECT_TRUE(parsed) << line;
        if (parsed) channels[std::stoi(parsed->tags.at("channel"))] = *parsed;
    }
    return channels;
}

TEST(MonitorHumidity, LineProtocolCarriesDewPointAndAbsoluteHumidity) {
    // Channel 1 at 20 °C against the wet bulb at 15 °C; channel 2 so dry
    // that its humidity is 0 % (no dew point); channel 3 without humidity
    // (below absolute zero is refused, so take a refused reading).
    auto channels = ByChannel(OneSample({"--wet", "10", "--format", "influx"},
                                        Reply({{1, 20.0f}, {2, 40.0f}, {10, 15.0f}})));
    ASSERT_EQ(channels.size(), 3u);
    const auto& one = channels[1].fields;
    EXPECT_NEAR(one.at("humidity"), 57.97, 0.01);
    EXPECT_NEAR(one.at("dew_point"), 11.484, 0.001);
    EXPECT_NEAR(one.at("absolute_humidity"),
                psychrometry::AbsoluteHumidity(20.0, one.at("humidity")), 1e-4);
    EXPECT_NEAR(one.at("absolute_humidity"), 10.03, 0.01);
    EXPECT_EQ(channels[2].fields.at("humidity"), 0.0);
    EXPECT_FALSE(channels[2].fields.count("dew_point"));
    EXPECT_EQ(channels[2].fields.at("absolute_humidity"), 0.0);
    // The wet bulb has no humidity or dew point of its own.
    EXPECT_EQ(channels[10].fields.size(), 1u);

    // Without --wet: temperatures alone.
    for (const auto& [channel, line] :
         ByChannel(OneSample({"--format", "influx"}, Reply({{1, 20.0f}, {10, 15.0f}})))) {
        EXPECT_EQ(line.fields.size(), 1u) << channel;
    }
}

TEST(MonitorHumidity, TextHasTheDewPointColumnsAfterTheHumidities) {
    const auto lines = OneSample({"--wet", "10"}, Reply({{1, 20.0f}, {2, 40.0f}, {10, 15.0f}}));
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::string> parts;
    std::istringstream in(lines[0]);
    for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
    ASSERT_EQ(parts.size(), 31u) << lines[0];  // time, temperatures, humidities, dew points
    EXPECT_EQ(parts[21], "11.4841");
    EXPECT_EQ(parts[22], "-");  // 0 % has no dew point
    EXPECT_EQ(parts[23], "-");  // no reading
    EXPECT_EQ(parts[20], "-");  // the wet bulb: no humidity of its own
    EXPECT_EQ(parts[30], "-");
}

TEST(MonitorHumidity, IceBulbBelowFreezing) {
    const sim::Readings reply = Reply({{1, -2.0f}, {10, -4.0f}});
    const auto water = ByChannel(OneSample({"--wet", "10", "--format", "influx"}, reply));
    const auto ice =
        ByChannel(OneSample({"--wet", "10", "--format", "influx", "--ice-bulb"}, reply));
    // To the output's four decimals.
    EXPECT_NEAR(water.at(1).fields.at("humidity"), CTools().RelativeHumidity(-2, -4, 0.7f, 1000),
                0.00005);
    EXPECT_NEAR(ice.at(1).fields.at("humidity"),
                psychrometry::RelativeHumidity(-2, -4, {0.7f, 1000, true}), 0.00005);
    // By hand from WMO's ice curve: e = 4.3747 - 0.7e-3 * 5.75 / 6.53 * 1000 * 2
    // = 3.1419 hPa over the water curve's 5.283 hPa at -2 °C.
    EXPECT_NEAR(ice.at(1).fields.at("humidity"), 59.47, 0.05);
}

TEST(MonitorHumidity, CorrectionsFromTheFileAndTheCommandLine) {
    TempWorkDir dir;
    std::ofstream("Corrections.ini") << "[Channel1]\n0=0,5\n[Channel10]\n0=0\n30.5=-0.5\n";
    std::string log;
    // Channel 10's points from the file: -0.25 at 15 °C; channel 1 taken over
    // by the command line's constant; channel 2 by its points.
    const auto channels = ByChannel(OneSample(
        {"--wet", "10", "--format", "influx", "--corrections", "Corrections.ini", "--correction",
         "1:0.2", "--correction", "2:0=0.1,40=0.5", "--correction", "2:-0.1"},
        Reply({{1, 20.0f}, {2, 20.0f}, {3, 20.0f}, {10, 15.25f}}), &log));
    EXPECT_NEAR(channels.at(1).fields.at("temperature"), 20.2, 1e-4);
    EXPECT_NEAR(channels.at(2).fields.at("temperature"), 19.9, 1e-4);  // the last one counts
    EXPECT_EQ(channels.at(3).fields.at("temperature"), 20.0);
    EXPECT_NEAR(channels.at(10).fields.at("temperature"), 15.0, 1e-4);
    // The corrected wet bulb gives the humidity.
    EXPECT_NEAR(channels.at(3).fields.at("humidity"), CTools().RelativeHumidity(20, 15, 0.7f, 1000),
                1e-3);
    EXPECT_NE(log.find("Calibration corrections on channels 1, 2, 10"), std::string::npos) << log;
}

TEST(MonitorHumidity, MalformedCorrectionsAreUsageErrors) {
    TempWorkDir dir;
    std::ofstream("bad.ini") << "[Channel1]\n0=x\n";
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--correction", "0.5"}, "--correction: expected CH:OFFSET"},
        {{"--correction", "11:0.5"}, "--correction channel"},
        {{"--correction", "1:"}, "--correction: expected a number, got ''"},
        {{"--correction", "1:0=0.1,"}, "--correction: expected READING=CORRECTION, got ''"},
        {{"--correction", "1:0=0.1,0=0.2"}, "two points at the reading 0.00"},
        // Commas part the points: decimal commas then need ';' between them.
        {{"--correction", "1:0=0,1,5=0,2"}, "expected READING=CORRECTION, got '1'"},
        {{"--correction", "1:-1000=0.1"}, "outside the instrument's range"},
        {{"--corrections", "bad.ini"}, "bad.ini: line 2: correction 'x' is not a number"},
        {{"--corrections", "missing.ini"}, "missing.ini: "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--port", "COM1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[1]);
        try {
            ParseMonitorWords(args);
            ADD_FAILURE() << "taken";
        } catch (const cli::UsageError& error) {
            EXPECT_NE(error.text.find(c.reason), std::string::npos) << error.text;
        }
    }
}

}  // namespace
