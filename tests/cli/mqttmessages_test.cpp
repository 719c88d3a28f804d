// What `monitor --mqtt` publishes, without a broker: topics, payloads, the
// discovery configs, when each is due, and the options that set them.
#include "mqttmessages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "maker.h"
#include "monitorrig.h"
#include "testsupport.h"

namespace {

using alarm_limits::State;
using mqtt::Quantity;

constexpr std::size_t At(Quantity q) {
    return static_cast<std::size_t>(q);
}

TEST(MqttTopics, TheDeviceTagBecomesOneSafeTopicLevel) {
    // An ASCII tag keeps the level it always had.
    const std::pair<const char*, const char*> ascii[] = {
        {"COM1", "COM1"},
        {"/dev/ttyUSB0", "_dev_ttyUSB0"},
        {"Lab 1,west", "Lab_1_west"},
        {"a+b#c/d", "a_b_c_d"},
    };
    for (const auto& [tag, device] : ascii) EXPECT_EQ(mqtt::SanitizedDeviceTag(tag), device) << tag;
    // Any other: Russian letters in Latin, one _ for each other character
    // (not each byte), and the tag's checksum after them.
    const std::pair<const char*, const char*> others[] = {
        {"склад", "sklad_"},
        {"Лаб-2 Щёлково", "Lab-2_Shchelkovo_"},
        {"Ёж ЪЬ", "Ezh_Ie_"},
        {"t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "t____"},
        {"a\xFF"
         "b",
         "a_b_"},               // a stray byte
        {"a\xE2\x82", "a___"},  // a sequence cut short
    };
    for (const auto& [tag, start] : others) {
        const std::string device = mqtt::SanitizedDeviceTag(tag);
        EXPECT_TRUE(device.starts_with(start)) << tag << " " << device;
        EXPECT_EQ(device.size(), std::string_view(start).size() + 6) << device;
        EXPECT_EQ(device.find_first_not_of("0123456789abcdef", device.size() - 6),
                  std::string::npos)
            << device;
    }
    // The same on every run, and tags that read alike in Latin stay apart.
    EXPECT_EQ(mqtt::SanitizedDeviceTag("склад"), "sklad_fcfb18");
    std::set<std::string> devices;
    for (const char* tag :
         {"склад", "архив", "Склад", "скла д", "склaд", "ёж", "еж", "ъ", "ь", "é"})
        devices.insert(mqtt::SanitizedDeviceTag(tag));
    EXPECT_EQ(devices.size(), 10u);
}

// A plan of everything: nothing to clear on a connection.
mqtt::Plan FullPlan() {
    mqtt::Plan plan;
    plan.humidity = true;
    plan.temperatureLimits.fill(true);
    plan.humidityLimits.fill(true);
    return plan;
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
    mqtt::Book book(mqtt::Naming("klv7306", "Lab 1", "homeassistant"), true, FullPlan());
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
    const auto second = book.Take(SampleOf({{0, Quantity::Temperature, 21.5},
                                            {1, Quantity::Humidity, 77.21126216881599},
                                            {2, Quantity::DewPoint, -0.00001}}));
    EXPECT_EQ(
        Topics(second.lasting),
        (std::vector<std::string>{"homeassistant/sensor/klv7306_Lab_1/channel2_humidity/config",
                                  "homeassistant/sensor/klv7306_Lab_1/channel3_dew_point/config"}));
    // Four decimals in plain notation, as the line protocol; no "-0".
    EXPECT_EQ(second.values.at(1).payload, "77.2113");
    EXPECT_EQ(second.values.at(2).payload, "0");
    EXPECT_TRUE(book.Take(mqtt::Sample{}).values.empty());

    // A new connection gets online first, then every config so far.
    const auto connect = book.OnConnect();
    ASSERT_EQ(connect.size(), 7u);
    EXPECT_EQ(connect[0], (mqtt::Message{"klv7306/Lab_1/status", "online", 1, true}));
    const auto connectTopics = Topics(connect);
    EXPECT_EQ(Topics(book.Configs()),
              (std::vector<std::string>(connectTopics.begin() + 1, connectTopics.end())));
}

TEST(MqttBook, WithoutDiscoveryNoConfigs) {
    mqtt::Book book(mqtt::Naming("site/lab", "COM2", "homeassistant"), false, FullPlan());
    const auto messages = book.Take(SampleOf({{2, Quantity::Temperature, 20.0}}));
    EXPECT_TRUE(messages.lasting.empty());
    EXPECT_EQ(Topics(messages.values),
              (std::vector<std::string>{"site/lab/COM2/channel3/temperature"}));
    EXPECT_EQ(book.OnConnect().size(), 1u);  // online alone
}

TEST(MqttBook, AlarmStatesOnChangeRetainedAndAgainOnConnect) {
    mqtt::Book book(mqtt::Naming("klv7306", "COM1", "ha"), false, FullPlan());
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

// What the run does not publish, an earlier one may have left retained: on
// each connection it is cleared, after what the run publishes.
TEST(MqttBook, ClearsWhatThisRunDoesNotPublish) {
    const auto clearedBy = [](bool discovery, const mqtt::Plan& plan) {
        mqtt::Book book(mqtt::Naming("klv7306", "COM1", "ha"), discovery, plan);
        book.Take(SampleOf({{0, Quantity::Temperature, 20.0}}));
        std::set<std::string> cleared;
        bool clearing = false;
        for (const auto& m : book.OnConnect()) {
            EXPECT_TRUE(m.retain && m.qos == 1) << m.topic;
            if (m.payload.empty()) {
                cleared.insert(m.topic);
            } else {
                EXPECT_FALSE(clearing) << m.topic << " after a clearing";
            }
            clearing = clearing || m.payload.empty();
        }
        return cleared;
    };
    // Without --wet and limits: the configs of the humidities and dew point and both alarm
    // states of every channel; the temperature's config stays.
    const auto bare = clearedBy(true, mqtt::Plan{});
    EXPECT_EQ(bare.size(), 50u);
    for (const char* topic :
         {"ha/sensor/klv7306_COM1/channel1_humidity/config",
          "ha/sensor/klv7306_COM1/channel10_dew_point/config",
          "ha/sensor/klv7306_COM1/channel4_absolute_humidity/config", "klv7306/COM1/channel1/alarm",
          "klv7306/COM1/channel7/humidity_alarm"})
        EXPECT_TRUE(bare.count(topic)) << topic;
    EXPECT_FALSE(bare.count("ha/sensor/klv7306_COM1/channel1_temperature/config"));
    // Without discovery its configs are none of the run's business.
    EXPECT_EQ(clearedBy(false, mqtt::Plan{}).size(), 20u);
    // With --wet and a temperature limit on channel 3: only the alarm states
    // of the others.
    mqtt::Plan wet;
    wet.humidity = true;
    wet.temperatureLimits[2] = true;
    const auto cleared = clearedBy(true, wet);
    EXPECT_EQ(cleared.size(), 19u);
    EXPECT_FALSE(cleared.count("klv7306/COM1/channel3/alarm"));
    EXPECT_TRUE(cleared.count("klv7306/COM1/channel3/humidity_alarm"));
    EXPECT_TRUE(clearedBy(true, FullPlan()).empty());
}

TEST(MqttDiscovery, ConfigFollowsHomeAssistantsSensorSchema) {
    // Quotes, a backslash and Cyrillic in the tag stay intact in the JSON.
    const mqtt::Naming naming("klv7306", "Цех \"2\"\\A", "homeassistant");
    auto temperature = nlohmann::json::parse(naming.DiscoveryConfig(2, Quantity::Temperature, 60));
    const auto device = temperature["device"];
    // The maker's name of the build, without the contact details after it.
    const std::string manufacturer = temperature["device"]["manufacturer"];
    EXPECT_FALSE(manufacturer.empty());
    EXPECT_TRUE(std::string_view(kMakerName).starts_with(manufacturer + ",")) << manufacturer;
    EXPECT_EQ(temperature["device"]["sw_version"], KLV_TOOLS_VERSION);
    temperature["device"].erase("manufacturer");
    temperature["device"].erase("sw_version");
    EXPECT_EQ(temperature, nlohmann::json::parse(R"({
        "name": "Канал3 температура",
        "unique_id": "klv7306_Tsekh__2__A_a652f3_channel3_temperature",
        "state_topic": "klv7306/Tsekh__2__A_a652f3/channel3/temperature",
        "device_class": "temperature",
        "unit_of_measurement": "°C",
        "suggested_display_precision": 2,
        "state_class": "measurement",
        "availability_topic": "klv7306/Tsekh__2__A_a652f3/status",
        "payload_available": "online",
        "payload_not_available": "offline",
        "device": {"identifiers": ["klv7306_Tsekh__2__A_a652f3"], "name": "КЛВ 7306 Цех \"2\"\\A",
                   "model": "КЛВ 7306"},
        "origin": {"name": "klv7306"},
        "expire_after": 60})"));
    const auto humidity = nlohmann::json::parse(naming.DiscoveryConfig(9, Quantity::Humidity));
    EXPECT_EQ(humidity["device_class"], "humidity");
    EXPECT_EQ(humidity["unit_of_measurement"], "%");
    EXPECT_EQ(humidity["state_topic"], naming.ValueTopic(9, Quantity::Humidity));
    EXPECT_EQ(humidity["device"], device);            // one device for all channels
    EXPECT_FALSE(humidity.contains("expire_after"));  // none given
    EXPECT_EQ(humidity["suggested_display_precision"], 1);
    const auto absolute =
        nlohmann::json::parse(naming.DiscoveryConfig(0, Quantity::AbsoluteHumidity));
    EXPECT_EQ(absolute["device_class"], "absolute_humidity");
    EXPECT_EQ(absolute["unit_of_measurement"], "g/m³");
    EXPECT_EQ(absolute["state_topic"], "klv7306/Tsekh__2__A_a652f3/channel1/absolute_humidity");
    const auto dewPoint = nlohmann::json::parse(naming.DiscoveryConfig(0, Quantity::DewPoint));
    EXPECT_EQ(dewPoint["device_class"], "temperature");
    EXPECT_EQ(dewPoint["unique_id"], "klv7306_Tsekh__2__A_a652f3_channel1_dew_point");
    // Not UTF-8: still valid JSON.
    EXPECT_NO_THROW(nlohmann::json::parse(
        mqtt::Naming("p", "a\xFF", "h").DiscoveryConfig(0, Quantity::Temperature)));
}

TEST(MqttOptions, BrokerAddressPrefixesAndCredentials) {
    TempWorkDir dir;
    std::ofstream("pw") << "s3cret word\r\nsecond line\n";
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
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
        // Read as a settings file: no device that never ends, no FIFO that
        // waits for a writer, no folder.
        {{"--mqtt", "h", "--mqtt-user", "u", "--mqtt-password-file", "/dev/zero"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-user", "u", "--mqtt-password-file", "fifo"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-user", "u", "--mqtt-password-file", "."}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-prefix", "a\xFF"}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-discovery", "\xC0\xAF"}, "", nullptr},  // overlong '/'
        {{"--mqtt", "h", "--mqtt-prefix", std::string(201, 'a')}, "", nullptr},
        {{"--mqtt", "h", "--mqtt-prefix", "дом/" + std::string(192, 'a')}, "h:1883", nullptr},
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
