// What `klv7306 monitor` prints for each sample: only readings the
// instrument gave in that sample, in both output formats, while the store
// keeps a refused reading's previous value as the live program does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "currentvalues.h"
#include "instrumentresponder.h"
#include "lineparser.h"
#include "monitorrig.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

sim::Readings Reply(std::map<int, float> values) {  // channel 1..10 -> reading
    sim::Readings r;
    for (const auto& [channel, value] : values) r[static_cast<std::size_t>(channel - 1)] = value;
    return r;
}

// Per sample, per channel 1..10: 'H' temperature and humidity, 'T'
// temperature alone, '.' nothing printed. The wet bulb is channel 10: no
// humidity of its own.
struct HeldCase {
    const char* name;
    std::vector<sim::Readings> replies;
    std::vector<std::string> printed;
};

const HeldCase kHeldCases[] = {
    {"NaN from the start",
     {Reply({{1, kNaN}, {2, 21.0f}, {10, 15.0f}}), Reply({{1, kNaN}, {2, 21.5f}, {10, 15.0f}})},
     {".H.......T", ".H.......T"}},
    {"probe fails after a good reading",
     {Reply({{1, 20.0f}, {10, 15.0f}}), Reply({{1, kNaN}, {10, 15.0f}}),
      Reply({{1, 5000.0f}, {10, 15.0f}})},
     {"H........T", ".........T", ".........T"}},
    {"bounds and infinities refused",
     {Reply({{1, -1000.0f}, {2, -999.5f}, {3, kInf}, {4, 4999.5f}, {10, 15.0f}})},
     {".T.H.....T"}},  // -999.5 has no humidity against 15
    {"refused wet bulb takes every humidity",
     {Reply({{1, 20.0f}, {10, 15.0f}}), Reply({{1, 20.5f}, {10, kNaN}})},
     {"H........T", "T........."}},
    {"absent channel",
     {Reply({{1, 20.0f}, {5, 18.0f}, {10, 15.0f}}), Reply({{1, 20.0f}, {10, 15.0f}})},
     {"H...H....T", "H........T"}},
};

// What a printed sample shows, as the codes of the table.
std::string TextCodes(const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
    // date and time, ten temperatures, ten humidities, ten dew points
    EXPECT_EQ(parts.size(), 31u) << line;
    std::string codes;
    for (std::size_t k = 1; k <= 10 && k + 10 < parts.size(); ++k) {
        const bool t = parts[k] != "-";
        const bool h = parts[k + 10] != "-";
        EXPECT_TRUE(t || !h) << "a humidity without its temperature: " << line;
        codes += h ? 'H' : t ? 'T' : '.';
    }
    return codes;
}

class HeldReadings : public ::testing::TestWithParam<cli::OutputFormat> {
protected:
    ScopedTimeZone tz{"UTC"};
};

TEST_P(HeldReadings, OnlyThisSamplesReadingsArePrinted) {
    const bool influx = GetParam() == cli::OutputFormat::Influx;
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.name);
        MonitorRig rig({"--wet", "10", "--format", influx ? "influx" : "text"});
        sim::Options instrument;
        instrument.readings = c.replies;
        rig.line.responder = InstrumentResponder(instrument);
        ASSERT_TRUE(rig.Begin());
        const auto samples = static_cast<long>(c.printed.size());
        ASSERT_TRUE(rig.RunSamples(samples));

        std::vector<std::string> printed(c.printed.size(), std::string(10, '.'));
        if (influx) {
            for (const auto& line : rig.out.Lines()) {
                const auto parsed = ParseLine(line);
                ASSERT_TRUE(parsed) << line;
                const auto sample = static_cast<std::size_t>(parsed->timeNs / 1'000'000'000 -
                                                             rig.session->Doc().TimeStamps()[0]);
                ASSERT_LT(sample, printed.size()) << line;  // one sample a second
                const auto k = static_cast<std::size_t>(std::stoi(parsed->tags.at("channel")) - 1);
                EXPECT_EQ(printed[sample][k], '.') << "twice: " << line;
                EXPECT_TRUE(parsed->fields.count("temperature")) << line;
                printed[sample][k] = parsed->fields.count("humidity") ? 'H' : 'T';
            }
        } else {
            const auto lines = rig.out.Lines();
            ASSERT_EQ(lines.size(), c.printed.size());
            for (std::size_t s = 0; s < lines.size(); ++s) printed[s] = TextCodes(lines[s]);
        }
        EXPECT_EQ(printed, c.printed);

        // The store holds the last accepted reading of a present channel.
        const CTarvikDoc& doc = rig.session->Doc();
        std::array<std::optional<double>, 10> held{};
        for (std::size_t s = 0; s < c.replies.size(); ++s)
            for (std::size_t k = 0; k < 10; ++k) {
                const auto& value = c.replies[s][k];
                if (value && *value > kLowestReading && *value < kHighestReading)
                    held[k] = static_cast<double>(*value);
                if (value && held[k]) {
                    EXPECT_EQ(doc.Temperatures(static_cast<int>(k))[s], *held[k])
                        << "sample " << s << " channel " << k + 1;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HeldReadings,
                         ::testing::Values(cli::OutputFormat::Text, cli::OutputFormat::Influx),
                         [](const auto& format) {
                             return format.param == cli::OutputFormat::Text ? "Text" : "Influx";
                         });

}  // namespace

namespace {

// Output that cannot be written ends the run with status 1 and the reason.
TEST(MonitorOutput, AFullOutputEndsTheRunAndSaysWhy) {
    ScopedTimeZone tz{"UTC"};
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    MemoryFile err;
    ConsoleLog log(err.File());
    FakeSerialLine line;
    line.responder = InstrumentResponder({});
    FakeClock clock(1797379200);
    const MonitorOptions options = ParseMonitorWords({"--port", "COM1"});
    MonitorSession session(options, log, full, clock, &line);
    auto now = std::chrono::steady_clock::time_point{};
    ASSERT_TRUE(session.Begin(now));
    for (int tick = 0; tick < 100 && session.Step(now += std::chrono::milliseconds(250));) ++tick;
    EXPECT_EQ(session.Finish(), 1);
    EXPECT_NE(err.Text().find("Standard output failed: No space left on device: the run stopped "
                              "after 1 samples"),
              std::string::npos)
        << err.Text();
    std::fclose(full);
}

}  // namespace
