// What `monitor --mqtt` publishes, without a broker: topics, payloads, the
// discovery configs, when each is due, and the options that set them.
#include "mqttmessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "monitorrig.h"
#include "testsupport.h"

namespace {

using alarm_limits::State;
using mqtt::Quantity;

constexpr std::size_t At(Quantity q) {
    return static_cast<std::size_t>(q);
}

TEST(MqttTopics, TheDeviceTagBecomesOneSafeTopicLevel) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "COM1"},
        {"/dev/ttyUSB0", "_dev_ttyUSB0"},
        {"Lab 1,west", "Lab_1_west"},
        {"a+b#c/d", "a_b_c_d"},
        {"Лаб-2", "___-2"},  // one _ for each character, not each byte
        {"t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "t___"},
        {"a\xFF"
         "b",
         "a_b"},               // a stray byte
        {"a\xE2\x82", "a__"},  // a sequence cut short
    };
    for (const auto& [tag, device] : cases) EXPECT_EQ(mqtt::SanitizedDeviceTag(tag), device) << tag;
}

mqtt::Sample SampleOf(std::initializer_list<std::tuple<int, Quantity, double>> values) {
    mqtt::Sample sample;
    for (const auto& [channel, quantity, value] : values)
        sample.values[At(quantity)][static_cast<std::size_t>(channel)] = value;
    return sample;
}

std::vector<std::string> Topics(const std::vector<mqtt::Message>& messages) {
    std::vector<std::string> topics;
    for (const auto& m : messages) topics.push_back(m.topic);
    return topics;
}

TEST(MqttBook, ValuesOfAcceptedReadingsAndEachConfigBeforeItsFirstValue) {
    mqtt::Book book(mqtt::Naming("klv7306", "Lab 1", "homeassistant"), true);
    // Readings are singles: their payload is the line protocol's shortest text.
    const auto first = book.Take(SampleOf({{0, Quantity::Temperature, double(21.3f)},
                                           {0, Quantity::Humidity, 57.25},
                                           {4, Quantity::Temperature, -7.125},
                                           {9, Quantity::DewPoint, double(12.1f)}}));
    EXPECT_EQ(first.values, (std::vector<mqtt::Message>{
                                {"klv7306/Lab_1/channel1/temperature", "21.3", 0, false},
                                {"klv7306/Lab_1/channel1/humidity", "57.25", 0, false},
                                {"klv7306/Lab_1/channel5/temperature", "-7.125", 0, false},
                                {"klv7306/Lab_1/channel10/dew_point", "12.1", 0, false},
                            }));
    EXPECT_EQ(Topics(first.lasting),
              (std::vector<std::string>{
                  "homeassistant/sensor/klv7306_Lab_1/channel1_temperature/config",
                  "homeassistant/sensor/klv7306_Lab_1/channel1_humidity/config",
                  "homeassistant/sensor/klv7306_Lab_1/channel5_temperature/config",
                  "homeassistant/sensor/klv7306_Lab_1/channel10_dew_point/config",
              }));
    for (const auto& m : first.lasting) EXPECT_TRUE(m.retain && m.qos == 1) << m.topic;

    // Known ones get no config again; a channel first seen later gets its own.
    const auto second =
        book.Take(SampleOf({{0, Quantity::Temperature, 21.5}, {1, Quantity::Temperature, 1e-7}}));
    EXPECT_EQ(Topics(second.lasting),
              (std::vector<std::string>{
                  "homeassistant/sensor/klv7306_Lab_1/channel2_temperature/config"}));
    EXPECT_EQ(second.values.at(1).payload, "0.0000001");  // plain notation, as the line protocol
    EXPECT_TRUE(book.Take(mqtt::Sample{}).values.empty());

    // A new connection gets online first, then every config so far.
    const auto connect = book.OnConnect();
    ASSERT_EQ(connect.size(), 6u);
    EXPECT_EQ(connect[0], (mqtt::Message{"klv7306/Lab_1/status", "online", 1, true}));
    const auto connectTopics = Topics(connect);
    EXPECT_EQ(Topics(book.Configs()),
              (std::vector<std::string>(connectTopics.begin() + 1, connectTopics.end())));
}

TEST(MqttBook, WithoutDiscoveryNoConfigs) {
    mqtt::Book book(mqtt::Naming("site/lab", "COM2", "homeassistant"), false);
    const auto messages = book.Take(SampleOf({{2, Quantity::Temperature, 20.0}}));
    EXPECT_TRUE(messages.lasting.empty());
    EXPECT_EQ(Topics(messages.values),
              (std::vector<std::string>{"site/lab/COM2/channel3/temperature"}));
    EXPECT_EQ(book.OnConnect().size(), 1u);  // online alone
}

TEST(MqttBook, AlarmStatesOnChangeRetainedAndAgainOnConnect) {
    mqtt::Book book(mqtt::Naming("klv7306", "COM1", "ha"), false);
    mqtt::Sample sample;
    auto take = [&](std::optional<State> t3, std::optional<State> h3) {
        sample.temperatureAlarms[2] = t3;
        sample.humidityAlarms[2] = h3;
        std::vector<std::string> out;
        for (const auto& m : book.Take(sample).lasting) {
            EXPECT_TRUE(m.retain && m.qos == 1);
            out.push_back(m.topic + "=" + m.payload);
        }
        return out;
    };
    using V = std::vector<std::string>;
    // The first known state is published, so a retained one of an earlier run
    // is never left standing.
    EXPECT_EQ(take(State::Normal, std::nullopt), V{"klv7306/COM1/channel3/alarm=normal"});
    EXPECT_EQ(take(State::Normal, std::nullopt), V{});
    EXPECT_EQ(take(std::nullopt, std::nullopt), V{});  // no reading: nothing changes
    EXPECT_EQ(take(State::Above, State::Below), (V{"klv7306/COM1/channel3/alarm=above",
                                                   "klv7306/COM1/channel3/humidity_alarm=below"}));
    EXPECT_EQ(take(State::Above, State::Normal), V{"klv7306/COM1/channel3/humidity_alarm=normal"});
    EXPECT_EQ(Topics(book.OnConnect()),
              (std::vector<std::string>{"klv7306/COM1/status", "klv7306/COM1/channel3/alarm",
                                        "klv7306/COM1/channel3/humidity_alarm"}));
    EXPECT_EQ(book.OnConnect()[1].payload, "above");
}

TEST(MqttDiscovery, ConfigFollowsHomeAssistantsSensorSchema) {
    // Quotes, a backslash and Cyrillic in the tag stay intact in the JSON.
    const mqtt::Naming naming("klv7306", "Цех \"2\"\\A", "homeassistant");
    const auto temperature =
        nlohmann::json::parse(naming.DiscoveryConfig(2, Quantity::Temperature));
    EXPECT_EQ(temperature, nlohmann::json::parse(R"({
        "name": "Канал3 температура",
        "unique_id": "klv7306______2__A_channel3_temperature",
        "state_topic": "klv7306/_____2__A/channel3/temperature",
        "device_class": "temperature",
        "unit_of_measurement": "°C",
        "state_class": "measurement",
        "availability_topic": "klv7306/_____2__A/status",
        "payload_available": "online",
        "payload_not_available": "offline",
        "device": {"identifiers": ["klv7306______2__A"], "name": "КЛВ 7306 Цех \"2\"\\A",
                   "model": "КЛВ 7306"},
        "origin": {"name": "klv7306"}})"));
    const auto humidity = nlohmann::json::parse(naming.DiscoveryConfig(9, Quantity::Humidity));
    EXPECT_EQ(humidity["device_class"], "humidity");
    EXPECT_EQ(humidity["unit_of_measurement"], "%");
    EXPECT_EQ(humidity["state_topic"], naming.ValueTopic(9, Quantity::Humidity));
    EXPECT_EQ(humidity["device"], temperature["device"]);  // one device for all channels
    const auto dewPoint = nlohmann::json::parse(naming.DiscoveryConfig(0, Quantity::DewPoint));
    EXPECT_EQ(dewPoint["device_class"], "temperature");
    EXPECT_EQ(dewPoint["unique_id"], "klv7306______2__A_channel1_dew_point");
    // Not UTF-8: still valid JSON.
    EXPECT_NO_THROW(nlohmann::json::parse(
        mqtt::Naming("p", "a\xFF", "h").DiscoveryConfig(0, Quantity::Temperature)));
}

TEST(MqttOptions, BrokerAddressPrefixesAndCredentials) {
    TempWorkDir dir;
    std::ofstream("pw") << "s3cret word\r\nsecond line\n";
    struct Case {
        std::vector<std::string> args;
        const char* address;   // empty: refused
        const char* password;  // with hasPassword; null: none
    };
    const Case cases[] = {
        {{"--mqtt", "broker.lan"}, "broker.lan:1883", nullptr},
        {{"--mqtt", "broker.lan:1884"}, "broker.lan:1884", nullptr},
        {{"--mqtt", "broker.lan", "--mqtt-tls"}, "broker.lan:8883", nullptr},
        {{"--mqtt", "[::1]:2000"}, "[::1]:2000", nullptr},
        {{"--mqtt", "::1"}, "[::1]:1883", nullptr},
        {{"--mqtt", "h", "--mqtt-user", "u", "--mqtt-password-file", "pw"},
         "h:1883",
         "s3cret word"},
        {{"--mqtt", "h", "--mqtt-user", "u"}, "h:1883", "from env"},
        {{"--mqtt", "h"}, "h:1883", nullptr},  // the environment's password needs a user
        {{"--mqtt", "h:0"}, "", nullptr},
        {{"--mqtt", "h:65536"}, "", nullptr},
        {{"--mqtt", "h:x"}, "", nullptr},
        {{"--mqtt", "h:"}, "", nullptr},
        {{"--mqtt", ":1883"}, "", nullptr},
        {{"--mqtt", "[::1"}, "", nullptr},
        {{"--mqtt", "a b"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-prefix", "a/+/b"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-prefix", "a//b"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-prefix", "a/"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-discovery", "$SYS"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-discovery", ""}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-password-file", "pw"}, "", nullptr},  // no user
        {{"--mqtt", "h", "--mqtt-user", "u", "--mqtt-password-file", "none"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-cafile", "pw"}, "", nullptr},  // without --mqtt-tls
        {{"--mqtt", "h", "--mqtt-tls", "--mqtt-cafile", "none"}, "", nullptr},
        {{"--mqtt-user", "u"}, "", nullptr},  // no broker
        {{"--no-mqtt-discovery"}, "", nullptr},
    };
    ScopedEnv password("KLV_MQTT_PASSWORD", "from env");
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + ' ';
        SCOPED_TRACE(line);
        std::vector<std::string> args = {"--port", "COM1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (*c.address == '\0') {
            EXPECT_THROW(ParseMonitorWords(args), cli::UsageError);
            continue;
        }
        const MqttOptions o = ParseMonitorWords(args).mqtt;
        EXPECT_EQ(o.Address(), c.address);
        EXPECT_EQ(o.hasPassword, c.password != nullptr);
        if (c.password) {
            EXPECT_EQ(o.password, c.password);
        }
    }
    // A password on the command line is refused, and not repeated.
    try {
        ParseMonitorWords({"--port", "COM1", "--mqtt", "h", "--mqtt-password", "hunter2"});
        ADD_FAILURE() << "taken";
    } catch (const cli::UsageError& e) {
        EXPECT_NE(e.text.find("KLV_MQTT_PASSWORD"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("hunter2"), std::string::npos) << e.text;
    }
}

}  // namespace
