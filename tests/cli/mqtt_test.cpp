// `klv7306 monitor --mqtt` against a real broker: Debian's mosquitto on a
// free loopback port with a small config of the test's own, and a
// subscriber of the test's own (libmosquitto) that sees what arrives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "instrumentresponder.h"
#include "lineparser.h"
#include "lineprotocol.h"
#include "monitorrig.h"
#include "mosquittobroker.h"
#include "mqttmessages.h"
#include "mqttpublisher.h"
#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace mqtt_test;

std::unique_ptr<sim::Simulator> StartSimulator(sim::Options options) {
    auto s = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(s->Start(&error)) << error;
    return s;
}

// Channels 1, 5 and 10 (the wet bulb) read; the others are not reported.
sim::Options ThreeChannels() {
    sim::Options options;
    sim::Readings readings;
    readings[0] = 21.3f;
    readings[4] = -7.125f;
    readings[9] = 17.0f;
    options.readings = {readings};
    return options;
}

class MqttBroker : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
    std::string why;
};

TEST_F(MqttBroker, ValuesConfigsAndStatusOfARun) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    auto simulator = StartSimulator(ThreeChannels());
    Subscriber live(broker.Port());
    ToolResult tool = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "2",
                               "--format", "influx", "--wet", "10", "--name", "Lab 1,west",
                               "--alarm", "1:3:8", "--mqtt", broker.Address()});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(
        tool.err.find("I! MQTT: publishing to " + broker.Address() + " under klv7306/Lab_1_west"),
        std::string::npos)
        << tool.err;
    ASSERT_TRUE(live.WaitFor([](const Received& m) { return m.payload == "offline"; }));

    // Every value of the line protocol, in its order, with its text, and nothing else.
    std::vector<std::pair<std::string, std::string>> expected;
    std::istringstream lines(tool.out);
    for (std::string line; std::getline(lines, line);) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed) << line;
        for (const char* field : {"temperature", "humidity", "dew_point", "absolute_humidity"})
            if (parsed->fields.count(field))
                expected.emplace_back(
                    "klv7306/Lab_1_west/channel" + parsed->tags.at("channel") + "/" + field,
                    line_protocol::FloatText(parsed->fields.at(field)));
    }
    // Channels 1 and 5 with four quantities, the wet bulb with its temperature
    // alone; two samples.
    ASSERT_EQ(expected.size(), 18u);
    std::vector<std::pair<std::string, std::string>> values;
    std::set<std::string> valueTopics;
    for (const auto& m : live.Messages()) {
        if (m.topic.ends_with("/config") || m.topic.ends_with("/status") ||
            m.topic.ends_with("alarm"))
            continue;
        EXPECT_EQ(m.qos, 0) << m.topic;
        EXPECT_FALSE(m.retain) << m.topic;
        valueTopics.insert(m.topic);
        values.emplace_back(m.topic, m.payload);
    }
    EXPECT_TRUE(valueTopics.count("klv7306/Lab_1_west/channel1/absolute_humidity"));
    EXPECT_EQ(values, expected);
    EXPECT_EQ(values.at(0), std::make_pair(std::string("klv7306/Lab_1_west/channel1/temperature"),
                                           std::string("21.3")));
    EXPECT_EQ(live.On("klv7306/Lab_1_west/channel5/temperature").at(0).payload, "-7.125");
    // Channel 2 read nothing: of it only the clearing of an alarm state it does not have.
    EXPECT_EQ(live.Count([](const Received& m) {
        return m.topic.find("channel2") != m.topic.npos && !m.payload.empty();
    }),
              0u);

    // Each sensor's config came before its first value.
    std::set<std::string> configured;
    for (const auto& m : live.Messages()) {
        if (IsConfig(m)) {
            configured.insert(
                nlohmann::json::parse(m.payload).at("state_topic").get<std::string>());
        } else if (valueTopics.count(m.topic)) {
            EXPECT_TRUE(configured.count(m.topic)) << m.topic;
        }
    }

    // Online first, offline last.
    const auto status = live.On("klv7306/Lab_1_west/status");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status.front().payload, "online");
    EXPECT_EQ(status.back().payload, "offline");

    // What stays for whoever comes later: the configs of exactly the value
    // topics, the alarm state and offline, all retained.
    Subscriber later(broker.Port());
    ASSERT_TRUE(later.WaitFor([](const Received& m) { return m.payload == "offline"; }));
    ASSERT_TRUE(later.WaitFor(IsConfig, 9));
    std::set<std::string> stateTopics;
    for (const auto& m : later.Messages()) {
        EXPECT_TRUE(m.retain) << m.topic;
        if (!IsConfig(m)) continue;
        EXPECT_TRUE(m.topic.starts_with("homeassistant/sensor/klv7306_Lab_1_west/channel"))
            << m.topic;
        const auto config = nlohmann::json::parse(m.payload);
        stateTopics.insert(config.at("state_topic").get<std::string>());
        // klv7306/Lab_1_west/channelN/quantity has its config at .../channelN_quantity/config.
        std::string entity = config.at("state_topic").get<std::string>().substr(19);
        entity[entity.find('/')] = '_';
        EXPECT_EQ(m.topic, "homeassistant/sensor/klv7306_Lab_1_west/" + entity + "/config");
        EXPECT_EQ(config.at("device").at("name"), "КЛВ 7306 Lab 1,west");
    }
    EXPECT_EQ(stateTopics, valueTopics);
    const auto alarm = later.On("klv7306/Lab_1_west/channel1/alarm");
    ASSERT_EQ(alarm.size(), 1u);
    EXPECT_EQ(alarm[0].payload, "above");
    EXPECT_EQ(alarm[0].qos, 1);
}

// Home Assistant's birth message brings every config again; kill -9 leaves
// the broker's last will.
TEST_F(MqttBroker, BirthMessageRepublishesAndTheWillTellsOfAKill) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    auto simulator = StartSimulator(ThreeChannels());
    Subscriber live(broker.Port());
    RunningTool tool({"monitor", "--port", simulator->DevicePath(), "--mqtt", broker.Address(),
                      "--mqtt-discovery", "ha", "--name", "COM7"});
    ASSERT_TRUE(live.WaitFor([](const Received& m) { return m.topic.ends_with("/temperature"); }))
        << tool.ErrorSoFar();
    const std::size_t configs = live.Count(IsConfig);
    EXPECT_EQ(configs, 3u);                // three channels, temperature alone
    live.Publish("ha/status", "offline");  // not the birth: nothing
    live.Publish("ha/status", "online");
    ASSERT_TRUE(live.WaitFor(IsConfig, 2 * configs));
    for (const auto& m : live.Messages())
        if (IsConfig(m)) {
            EXPECT_TRUE(m.topic.starts_with("ha/sensor/klv7306_COM7/")) << m.topic;
        }

    kill(tool.Pid(), SIGKILL);
    tool.Wait();
    // The will on the tool's own topic: "offline" went to ha/status above too.
    ASSERT_TRUE(live.WaitFor([](const Received& m) {
        return m.topic == "klv7306/COM7/status" && m.payload == "offline";
    }));
    const auto status = live.On("klv7306/COM7/status");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].payload, "online");
    EXPECT_EQ(status[1].qos, 1);
}

// A password from a file reaches a broker that asks for one, and appears in
// no output; a wrong one is refused at the start with --mqtt-required.
TEST_F(MqttBroker, PasswordFromAFileAndNeverInTheOutput) {
    const std::string password = "Пароль 7306 s3cret";
    Broker broker(dir.Path(), "klv:" + password);
    ASSERT_TRUE(broker.Start(&why)) << why;
    auto simulator = StartSimulator(ThreeChannels());
    Subscriber live(broker.Port(), "klv", password.c_str());
    std::ofstream("password") << password << "\n";
    ToolResult tool;
    {
        // The file's password wins; the environment's reaches no --on-alarm command.
        ScopedEnv inEnvironment("KLV_MQTT_PASSWORD", "env s3cret");
        tool = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "1", "--mqtt",
                        broker.Address(), "--mqtt-user", "klv", "--mqtt-password-file", "password",
                        "--mqtt-required", "--alarm", "1:3:8", "--on-alarm",
                        "env > env.txt; echo done >> env.txt"});
    }
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    std::string environment;
    ASSERT_TRUE(WaitUntil([&] {
        std::ifstream in("env.txt");
        environment.assign(std::istreambuf_iterator<char>(in), {});
        return environment.ends_with("done\n");
    }));
    EXPECT_NE(environment.find("KLV_DEVICE="), std::string::npos) << environment;
    EXPECT_EQ(environment.find("KLV_MQTT_PASSWORD"), std::string::npos) << environment;
    EXPECT_TRUE(live.WaitFor([](const Received& m) { return m.payload == "offline"; }));
    EXPECT_GE(live.Count([](const Received& m) { return m.topic.ends_with("/temperature"); }), 3u);

    ScopedEnv wrong("KLV_MQTT_PASSWORD", "not the password");
    ToolResult refused =
        RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "1", "--mqtt",
                 broker.Address(), "--mqtt-user", "klv", "--mqtt-required"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("MQTT broker " + broker.Address() + " not reached: "),
              std::string::npos)
        << refused.err;
    for (const ToolResult* run : {&tool, &refused}) {
        EXPECT_EQ(run->out.find("s3cret"), std::string::npos);
        EXPECT_EQ(run->err.find("s3cret"), std::string::npos);
        EXPECT_EQ(run->err.find("not the password"), std::string::npos);
    }
}

// A run leaves nothing retained of an earlier run with more: without --wet
// no humidity or dew point sensor, without limits no alarm state.
TEST_F(MqttBroker, ALaterRunClearsWhatItDoesNotPublish) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    auto simulator = StartSimulator(ThreeChannels());
    const std::vector<std::string> run = {
        "monitor", "--port", simulator->DevicePath(), "--samples",      "1", "--name",
        "COM7",    "--mqtt", broker.Address(),        "--mqtt-required"};
    std::vector<std::string> full = run;
    full.insert(full.end(), {"--wet", "10", "--alarm", "1:3:8", "--alarm-humidity", "1:10:20"});
    const auto retained = [&] {
        Subscriber later(broker.Port());
        // The retained ones come before a message sent after the subscription.
        later.Publish("test/mark", "mark");
        EXPECT_TRUE(later.WaitFor([](const Received& m) { return m.topic == "test/mark"; }));
        std::set<std::string> topics;
        for (const auto& m : later.Messages())
            if (m.topic != "test/mark") topics.insert(m.topic);
        return topics;
    };
    ASSERT_EQ(RunTool(full).exitCode, 0);
    const auto before = retained();
    for (const char* topic :
         {"homeassistant/sensor/klv7306_COM7/channel1_humidity/config",
          "homeassistant/sensor/klv7306_COM7/channel1_dew_point/config",
          "klv7306/COM7/channel1/alarm", "klv7306/COM7/channel1/humidity_alarm"})
        EXPECT_TRUE(before.count(topic)) << topic;

    ASSERT_EQ(RunTool(run).exitCode, 0);
    EXPECT_EQ(retained(), (std::set<std::string>{
                              "homeassistant/sensor/klv7306_COM7/channel1_temperature/config",
                              "homeassistant/sensor/klv7306_COM7/channel5_temperature/config",
                              "homeassistant/sensor/klv7306_COM7/channel10_temperature/config",
                              "klv7306/COM7/status"}));
}

// While the instrument does not answer (--reconnect), the device is offline;
// online again once it answers. Discovery lets a value expire after three
// polling periods.
TEST_F(MqttBroker, TheStatusFollowsTheInstrument) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    Subscriber live(broker.Port());
    MonitorRig rig{{"--reconnect", "--period", "20", "--name", "lab", "--mqtt", broker.Address()}};
    rig.line.responder = InstrumentResponder({});
    ASSERT_TRUE(rig.Begin());
    const auto statuses = [&] {
        std::string said;
        for (const auto& m : live.On("klv7306/lab/status")) said += m.payload + " ";
        return said;
    };
    const auto stepUntil = [&](const std::function<bool()>& done) {
        return WaitUntil([&] {
            for (int k = 0; k < 8; ++k) rig.Step();  // two seconds of the run's time
            return done();
        });
    };
    ASSERT_TRUE(stepUntil([&] { return statuses() == "online "; })) << rig.err.Text();
    ASSERT_TRUE(live.WaitFor(IsConfig));
    for (const auto& m : live.Messages())
        if (IsConfig(m)) {
            EXPECT_EQ(nlohmann::json::parse(m.payload).at("expire_after"), 60) << m.topic;
        }
    rig.line.FailLine();  // and no reopening helps, until the port opens again
    rig.line.failOpen = true;
    ASSERT_TRUE(stepUntil([&] { return statuses() == "online offline "; })) << rig.err.Text();
    rig.line.failOpen = false;
    ASSERT_TRUE(stepUntil([&] { return statuses() == "online offline online "; }))
        << rig.err.Text();
    EXPECT_EQ(CountOf(rig.err.Text(), "link to COM1 back"), 1u) << rig.err.Text();
}

// No broker at all: with --mqtt-required the run does not start; without
// it the run goes on and says so once.
TEST_F(MqttBroker, AnUnreachableBrokerStopsOnlyARequiredStart) {
    auto simulator = StartSimulator(ThreeChannels());
    const std::string nowhere = "127.0.0.1:" + std::to_string(FreePort());
    ToolResult required = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "1",
                                   "--kr", "run.kr", "--mqtt", nowhere, "--mqtt-required"});
    EXPECT_EQ(required.exitCode, 1);
    EXPECT_NE(required.err.find("MQTT broker " + nowhere + " not reached"), std::string::npos)
        << required.err;
    EXPECT_FALSE(fs::exists("run.kr.journal"));  // it never started
    ToolResult hoping = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "2",
                                 "--kr", "run.kr", "--mqtt", nowhere});
    EXPECT_EQ(hoping.exitCode, 0) << hoping.err;
    EXPECT_EQ(CountOf(hoping.err, "not reached"), 1u) << hoping.err;
    EXPECT_EQ(CountOf(hoping.out, "\n"), 2u);
    EXPECT_TRUE(fs::exists("run.kr"));
}

// The publisher on its own, tries shortened to 20 ms doubling to 80 ms, the
// birth message's gap to 0.3 s.
class Publisher {
public:
    explicit Publisher(int port, bool tls = false) {
        options_.host = "127.0.0.1";
        options_.port = port;
        options_.tls = tls;
        options_.firstRetry = 20ms;
        options_.longestRetry = 80ms;
        options_.republishGap = 300ms;
    }
    MqttPublisher& operator*() { return *publisher_; }
    MqttPublisher* operator->() { return publisher_.get(); }
    bool Start() {
        publisher_ =
            std::make_unique<MqttPublisher>(options_, "late", mqtt::Plan{}, log_.SeveritySink());
        return publisher_->Start();
    }
    // What the log said, once the tick told what happened.
    std::string Log() {
        publisher_->Poll();
        return err_.Text();
    }

private:
    MqttOptions options_;
    MemoryFile err_;
    ConsoleLog log_{err_.File()};
    std::unique_ptr<MqttPublisher> publisher_;
};

// A machine that starts the tool before the broker: the tries go on until the
// broker comes, the first failure and the return are logged once each, and
// the values then arrive.
TEST_F(MqttBroker, TriesUntilALateBrokerComes) {
    Broker broker(dir.Path());
    Publisher publisher(broker.Port());
    ASSERT_TRUE(publisher.Start());
    mqtt::Sample sample;
    sample.values[0][3] = 21.5;
    ASSERT_TRUE(WaitUntil([&] { return CountOf(publisher.Log(), "not reached") == 1; }));
    publisher->Offer(sample);
    ASSERT_TRUE(broker.Start(&why)) << why;
    Subscriber live(broker.Port());
    const auto value = [](const Received& m) {
        return m.topic == "klv7306/late/channel4/temperature";
    };
    ASSERT_TRUE(WaitUntil([&] {
        publisher->Offer(sample);
        return live.Count(value) > 0;
    })) << publisher.Log();
    EXPECT_EQ(live.On("klv7306/late/channel4/temperature").at(0).payload, "21.5");
    publisher->Finish();
    const std::string log = publisher.Log();
    EXPECT_EQ(CountOf(log, "MQTT broker 127.0.0.1:" + std::to_string(broker.Port()) +
                               " not reached: Connection refused; the run goes on, trying again "
                               "after 0.02 s, then after twice the wait each time, up to 0.08 s"),
              1u)
        << log;
    EXPECT_EQ(CountOf(log, "MQTT: publishing to 127.0.0.1:"), 1u) << log;
    EXPECT_EQ(CountOf(log, "\n"), 2u) << log;
}

// A failed TLS handshake (here TLS against a plain port) is tried again as
// any other failure, and --mqtt-required tells it as the reason.
TEST_F(MqttBroker, AFailedTlsHandshakeIsTriedAgain) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    Publisher publisher(broker.Port(), true);
    ASSERT_TRUE(publisher.Start());
    const auto connections = [&] {
        std::ifstream in(dir.Path() / "mosquitto.log");
        return CountOf(std::string(std::istreambuf_iterator<char>(in), {}), "New connection from");
    };
    ASSERT_TRUE(WaitUntil([&] { return connections() >= 3; })) << publisher.Log();
    const std::string log = publisher.Log();
    EXPECT_EQ(CountOf(log, " not reached: the TLS handshake failed"), 1u) << log;

    auto simulator = StartSimulator(ThreeChannels());
    ToolResult required = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "1",
                                   "--mqtt", broker.Address(), "--mqtt-tls", "--mqtt-required"});
    EXPECT_EQ(required.exitCode, 1);
    EXPECT_NE(required.err.find("MQTT broker " + broker.Address() +
                                " not reached: the TLS handshake failed"),
              std::string::npos)
        << required.err;
}

// Home Assistant's birth messages in a burst: the configs go out again at
// once and when the gap is over, not once for each.
TEST_F(MqttBroker, ABurstOfBirthMessagesRepublishesOncePerGap) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    Subscriber live(broker.Port());
    Publisher publisher(broker.Port());
    ASSERT_TRUE(publisher.Start());
    mqtt::Sample sample;
    sample.values[0][3] = 21.5;
    publisher->Offer(sample);
    ASSERT_TRUE(live.WaitFor(IsConfig)) << publisher.Log();
    for (int k = 0; k < 50; ++k) live.Publish("homeassistant/status", "online");
    ASSERT_TRUE(live.WaitFor(IsConfig, 3));
    publisher->Finish();
    EXPECT_LE(live.Count(IsConfig), 4u);
}

// The broker stopped and started again mid-run: the samples keep their
// pace, the loss and the return are logged once each, and values resume.
TEST_F(MqttBroker, BrokerRestartMidRun) {
    Broker broker(dir.Path());
    ASSERT_TRUE(broker.Start(&why)) << why;
    auto simulator = StartSimulator(ThreeChannels());
    RunningTool tool({"monitor", "--port", simulator->DevicePath(), "--samples", "9", "--format",
                      "influx", "--mqtt", broker.Address()});
    {
        Subscriber before(broker.Port());
        ASSERT_TRUE(before.WaitFor([](const Received& m) {
            return m.topic.ends_with("/temperature");
        })) << tool.ErrorSoFar();
    }
    broker.Stop();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(tool.ErrorSoFar(), " lost: ") == 1; }))
        << tool.ErrorSoFar();
    ASSERT_TRUE(broker.Start(&why)) << why;
    Subscriber after(broker.Port());
    EXPECT_TRUE(after.WaitFor([](const Received& m) { return m.topic.ends_with("/temperature"); }))
        << tool.ErrorSoFar();
    const ToolResult result = tool.Wait();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(CountOf(result.err, "MQTT broker " + broker.Address() + " lost: "), 1u) << result.err;
    EXPECT_EQ(CountOf(result.err, "MQTT broker " + broker.Address() + " back"), 1u) << result.err;
    // Online again on the new connection (the will said offline meanwhile).
    const auto status =
        after.On("klv7306/" + mqtt::SanitizedDeviceTag(simulator->DevicePath()) + "/status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front().payload, "online");

    // One sample a second all along.
    std::set<std::int64_t> times;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) times.insert(ParseLine(line)->timeNs);
    ASSERT_EQ(times.size(), 9u);
    EXPECT_LE((*times.rbegin() - *times.begin()) / 1'000'000'000, 9) << result.out;
}

}  // namespace
