#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "alarmmonitor.h"
#include "consolelog.h"
#include "mqttmessages.h"
#include "mqttoptions.h"
#include "tarvikdoc.h"

struct mosquitto;
struct mosquitto_message;

// `klv7306 monitor --mqtt`: publishes each stored sample to an MQTT broker
// through libmosquitto, whose own thread does all the network work. The tick
// only hands a sample over and never waits: while the broker is away, or
// still busy with the previous sample's values, only the newest sample's
// values wait; configs and alarm states are published again on every
// connection. The broker's last will sets the status offline when the run
// dies or the link drops; a normal end publishes offline itself.
// A loss and a return are logged once each, from the tick (the log is the
// tick's). The library tries again after 3 s, then less often, up to once
// a minute.
class MqttPublisher {
public:
    static constexpr int kKeepAliveSeconds = 30;
    static constexpr std::chrono::seconds kFirstRetry{3};
    static constexpr std::chrono::seconds kLongestRetry{60};
    // How long --mqtt-required waits for the broker's answer at the start,
    // and a normal end for its receipt of offline.
    static constexpr std::chrono::seconds kAnswerWait{10};
    static constexpr std::chrono::seconds kEndWait{3};

    MqttPublisher(const MqttOptions& options, const std::string& deviceTag, const ConsoleLog& log);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Starts connecting. False (said in the log) when the client cannot be
    // set up, or with --mqtt-required when the broker cannot be reached.
    bool Start();
    // The sample just stored in slot, its accepted readings and the alarm
    // states after it (null without limits).
    void OfferSample(const CTarvikDoc& doc, int slot, std::uint16_t acceptedMask, int wetChannel,
                     const alarm_limits::AlarmMonitor* alarms);
    void Offer(const mqtt::Sample& sample);
    // At every tick: tells a loss or a return.
    void Poll();
    // The normal end: offline, then the connection closed.
    void Finish();

private:
    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnPublish(mosquitto* client, void* self, int mid);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);

    void Publish(const std::vector<mqtt::Message>& messages);
    // Hands the values to the library; then, while none of them is left
    // unwritten, whatever sample waits meanwhile. Called without the lock.
    void SendValues(std::vector<mqtt::Message> values);
    void Failed(std::string why);
    void Stop();

    const MqttOptions& options_;
    const ConsoleLog& log_;
    mosquitto* client_ = nullptr;
    bool looping_ = false;

    std::mutex mutex_;  // guards what follows, shared with the library's thread
    std::condition_variable changed_;
    mqtt::Book book_;
    bool connected_ = false;
    long connections_ = 0;
    long failures_ = 0;
    std::string why_;  // of the last failure
    std::optional<std::vector<mqtt::Message>> waiting_;
    std::set<int> unwritten_;     // values handed to the library, not yet written
    std::set<int> writtenEarly_;  // written before SendValues took note of them
    bool sending_ = false;
    bool finishing_ = false;
    std::optional<int> offlineMid_;
    bool offlineDone_ = false;

    // The tick's own: what the log said last.
    enum class Told { Nothing, Up, Lost };
    Told told_ = Told::Nothing;
    bool everUp_ = false;
    long failuresSeen_ = 0;
};
