// Every output of `klv7306 monitor` reads the session's one view of a
// sample: the MQTT publisher, attached to the session beside the line
// output, publishes exactly the line protocol's numbers, sample by sample;
// and the wet bulb has no humidity or dew point of its own in any output
// (text, line protocol, MQTT, the UTF-8 CSV, stats of the stored file).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "instrumentresponder.h"
#include "lineparser.h"
#include "lineprotocol.h"
#include "monitorrig.h"
#include "mosquittobroker.h"
#include "mqttmessages.h"
#include "toolrunner.h"

namespace {

using namespace mqtt_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

sim::Readings Reply(std::map<int, float> values) {  // channel 1..10 -> reading
    sim::Readings r;
    for (const auto& [channel, value] : values) r[static_cast<std::size_t>(channel - 1)] = value;
    return r;
}

// The wet bulb is channel 10 throughout.
struct SampleCase {
    const char* name;
    sim::Readings reply;
};

const SampleCase kSamples[] = {
    {"usual, a channel at 0 % and a single with many digits",
     Reply({{1, 20.0f}, {2, 40.0f}, {3, 21.123457f}, {10, 15.0f}})},
    {"a refused reading is held, not published", Reply({{1, 20.5f}, {2, kNaN}, {10, 15.0f}})},
    {"the dry bulb below the wet one, a channel without humidity",
     Reply({{1, 14.0f}, {3, -999.5f}, {10, 15.0f}})},
    {"a refused wet bulb: no humidity at all", Reply({{1, 25.0f}, {3, 21.5f}, {10, kNaN}})},
    {"back to usual, channel 1 above its limit", Reply({{1, 25.0f}, {2, 18.25f}, {10, 15.0f}})},
};

class ToolViews : public ::testing::Test {
protected:
    bool StartBroker() {
        std::string why;
        const bool started = broker.Start(&why);
        EXPECT_TRUE(started) << why;
        return started;
    }

    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
    Broker broker{dir.Path()};
};

// A value the broker got: "channelN/quantity" and its payload.
using Values = std::vector<std::pair<std::string, std::string>>;

Values ValuesOf(Subscriber& live) {
    Values values;
    for (const Received& m : live.Messages()) {
        const auto level = m.topic.find("/channel");
        if (m.topic.rfind("klv7306/lab/", 0) != 0 || level == std::string::npos ||
            m.topic.ends_with("alarm"))
            continue;
        values.emplace_back(m.topic.substr(level + 1), m.payload);
    }
    return values;
}

// The MQTT values and alarm states of each sample are the line protocol's.
TEST_F(ToolViews, MqttPublishesTheLineProtocolsNumbers) {
    ASSERT_TRUE(StartBroker());
    Subscriber live(broker.Port());
    MonitorRig rig({"--format", "influx", "--wet", "10", "--name", "lab", "--alarm", "1:3:22",
                    "--alarm-humidity", "3::50", "--mqtt", broker.Address(), "--mqtt-required"});
    sim::Options instrument;
    for (const SampleCase& c : kSamples) instrument.readings.push_back(c.reply);
    rig.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(rig.Begin()) << rig.err.Text();

    Values expected;
    std::size_t linesSeen = 0;
    for (const SampleCase& c : kSamples) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.RunSamples(1));
        const std::vector<std::string> lines = rig.out.Lines();
        std::map<std::string, std::string> states;  // "channelN/alarm" -> its state's text
        for (std::size_t i = linesSeen; i < lines.size(); ++i) {
            const auto parsed = ParseLine(lines[i]);
            ASSERT_TRUE(parsed) << lines[i];
            const std::string channel = "channel" + parsed->tags.at("channel");
            for (const char* field : {"temperature", "humidity", "dew_point", "absolute_humidity"})
                if (parsed->fields.count(field))
                    expected.emplace_back(channel + "/" + field,
                                          line_protocol::FloatText(parsed->fields.at(field)));
            for (const auto& [key, value] : parsed->integers)
                states[channel + "/" + key] = value > 0 ? "above" : value < 0 ? "below" : "normal";
        }
        linesSeen = lines.size();
        // Each sample's values arrive before the next sample is stored.
        ASSERT_TRUE(WaitUntil([&] { return ValuesOf(live).size() >= expected.size(); }))
            << rig.err.Text();
        EXPECT_EQ(ValuesOf(live), expected);
        // A state goes to the broker when it changes: the latest is the line's.
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& [topic, state] : states) {
                const auto said = live.On("klv7306/lab/" + topic);
                if (said.empty() || said.back().payload != state) return false;
            }
            return true;
        })) << "the line's states: "
            << states.size();
    }
    // The samples above meant something: every quantity, both states.
    std::string all;
    for (const auto& [topic, payload] : expected) all += topic + "=" + payload + " ";
    for (const char* part : {"channel1/humidity=", "channel2/absolute_humidity=0 ",
                             "channel3/temperature=21.1235 ", "channel3/dew_point="})
        EXPECT_NE(all.find(part), std::string::npos) << part << " in " << all;
    EXPECT_EQ(live.On("klv7306/lab/channel1/alarm").back().payload, "above");
    EXPECT_EQ(rig.session->Finish(), 0);
}

// Which quantities an output shows for the dry channel 1 and the wet bulb.
struct Shown {
    std::map<std::string, bool> dry;
    std::map<std::string, bool> wet;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// The wet bulb's humidity and dew point: none, in every output that shows
// them for the other channels.
TEST_F(ToolViews, TheWetBulbHasNoHumidityOfItsOwnInAnyOutput) {
    ASSERT_TRUE(StartBroker());
    Subscriber live(broker.Port());
    const sim::Readings reply = Reply({{1, 20.0f}, {10, 15.0f}});
    const auto run = [&](std::vector<std::string> args) {
        auto rig = std::make_unique<MonitorRig>(std::move(args));
        sim::Options instrument;
        instrument.readings = {reply};
        rig->line.responder = InstrumentResponder(instrument);
        EXPECT_TRUE(rig->Begin()) << rig->err.Text();
        EXPECT_TRUE(rig->RunSamples(2));
        EXPECT_EQ(rig->session->Finish(), 0) << rig->err.Text();
        return rig;
    };
    const auto text = run({"--wet", "10", "--kr", "run.kr", "--csv-utf8", "run.csv"});
    const auto influx = run({"--wet", "10", "--format", "influx", "--name", "lab", "--mqtt",
                             broker.Address(), "--mqtt-required"});
    ASSERT_TRUE(live.WaitFor([](const Received& m) { return m.payload == "offline"; }));

    const std::vector<std::pair<const char*, std::function<Shown()>>> outputs = {
        {"text",
         [&] {
             // time, ten temperatures, ten humidities, ten dew points
             const auto parts = Split(text->out.Lines().at(0), '\t');
             EXPECT_EQ(parts.size(), 31u);
             return Shown{{{"humidity", parts.at(11) != "-"}, {"dew point", parts.at(21) != "-"}},
                          {{"humidity", parts.at(20) != "-"}, {"dew point", parts.at(30) != "-"}}};
         }},
        {"line protocol",
         [&] {
             std::map<std::string, std::map<std::string, double>> fields;
             for (const std::string& line : influx->out.Lines())
                 fields[ParseLine(line)->tags.at("channel")] = ParseLine(line)->fields;
             Shown shown;
             for (const char* field : {"humidity", "dew_point", "absolute_humidity"}) {
                 shown.dry[field] = fields["1"].count(field) > 0;
                 shown.wet[field] = fields["10"].count(field) > 0;
             }
             return shown;
         }},
        {"MQTT values and discovery",
         [&] {
             Shown shown;
             for (const mqtt::Quantity quantity :
                  {mqtt::Quantity::Humidity, mqtt::Quantity::DewPoint,
                   mqtt::Quantity::AbsoluteHumidity}) {
                 const std::string name = mqtt::InfoOf(quantity).topic;
                 const auto published = [&](int channel) {
                     const std::string level = "channel" + std::to_string(channel) + "/" + name;
                     const std::string entity = "channel" + std::to_string(channel) + "_" + name;
                     return !live.On("klv7306/lab/" + level).empty() &&
                            !live.On("homeassistant/sensor/klv7306_lab/" + entity + "/config")
                                 .empty();
                 };
                 shown.dry[name] = published(1);
                 shown.wet[name] = published(10);
             }
             return shown;
         }},
        {"UTF-8 CSV",
         [&] {
             // Lines end in CR LF; an empty last field leaves no part behind.
             const auto lines = Split(ReadText("run.csv"), '\n');
             const auto header = Split(lines.at(0).substr(0, lines.at(0).find('\r')), ',');
             const auto values = Split(lines.at(1).substr(0, lines.at(1).find('\r')), ',');
             const auto has = [&](const std::string& column) {
                 for (std::size_t i = 0; i < header.size() && i < values.size(); ++i)
                     if (header[i] == column) return !values[i].empty();
                 return false;
             };
             return Shown{
                 {{"humidity", has("channel1_humidity")}, {"dew point", has("channel1_dew_point")}},
                 {{"humidity", has("channel10_humidity")},
                  {"dew point", has("channel10_dew_point")}}};
         }},
        {"stats of the stored file",
         [&] {
             const ToolResult stats =
                 RunTool({"stats", "run.kr", "--wet", "10", "--format", "csv"});
             EXPECT_EQ(stats.exitCode, 0) << stats.err;
             return Shown{{{"humidity", stats.out.find("\n1,humidity,2,") != std::string::npos}},
                          {{"humidity", stats.out.find("\n10,humidity,") != std::string::npos}}};
         }},
    };
    for (const auto& [name, read] : outputs) {
        SCOPED_TRACE(name);
        const Shown shown = read();
        ASSERT_FALSE(shown.dry.empty());
        for (const auto& [quantity, dry] : shown.dry) {
            EXPECT_TRUE(dry) << quantity << " of channel 1";
            EXPECT_FALSE(shown.wet.at(quantity)) << quantity << " of the wet bulb";
        }
    }
}

}  // namespace
