#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "alarmmonitor.h"
#include "consolelog.h"
#include "mqttmessages.h"
#include "mqttoptions.h"
#include "tarvikdoc.h"

struct mosquitto;
struct mosquitto_message;

// `klv7306 monitor --mqtt`: publishes each stored sample to an MQTT broker
// through libmosquitto, driven by a network thread of its own that does all
// the network work. The tick only hands a sample over and never waits: while
// the broker is away, or still busy with the previous sample's values, only
// the newest sample's values wait; configs and alarm states are published
// again on every connection. The broker's last will sets the status offline
// when the run dies or the link drops; a normal end publishes offline itself.
// Every failure, of the first try as of a later one (a refused connection,
// a name that does not resolve, a failed TLS handshake, a lost link), is
// followed by another try: after 3 s, then twice the wait each time, up to a
// minute, for as long as the run lasts. The first failure and the return
// are logged once each, from the tick (the log is the tick's).
class MqttPublisher {
public:
    static constexpr int kKeepAliveSeconds = 30;
    // How long a try waits for the broker's answer before it counts as
    // failed, and a normal end for the broker's receipt of offline.
    static constexpr std::chrono::seconds kAnswerWait{10};
    static constexpr std::chrono::seconds kEndWait{3};

    MqttPublisher(const MqttOptions& options, const std::string& deviceTag, const mqtt::Plan& plan,
                  const ConsoleLog& log);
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
    // Whether the instrument answers (with --reconnect it may not for a
    // while): the status says offline meanwhile.
    void SetInstrumentAnswers(bool answers);
    // At every tick: tells a loss or a return.
    void Poll();
    // The normal end: offline, then the connection closed.
    void Finish();

private:
    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnPublish(mosquitto* client, void* self, int mid);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void OnLog(mosquitto* client, void* self, int level, const char* text);

    // The network thread: connects, serves the connection while it lasts,
    // waits and tries again, until Stop.
    void Network();
    // Why a try ended, from the library's code and errno and what the
    // connection's callbacks noted.
    std::string FailureText(int code, int error, bool wasUp) const;
    // Every config again, for a birth message now or one that waited.
    void Republish(bool birth);

    void Publish(const std::vector<mqtt::Message>& messages);
    // Hands the values to the library; then, while none of them is left
    // unwritten, whatever sample waits meanwhile. Called without the lock.
    void SendValues(std::vector<mqtt::Message> values);
    void Stop();

    const MqttOptions& options_;
    const ConsoleLog& log_;
    mosquitto* client_ = nullptr;
    std::thread network_;

    std::mutex mutex_;  // guards what follows, shared with the library's thread
    std::condition_variable changed_;
    mqtt::Book book_;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point lastRepublish_{};
    bool republishDue_ = false;  // a birth message came within the gap
    bool connected_ = false;
    bool acknowledged_ = false;  // this try's connection was accepted
    std::string refusal_;        // the broker's reason, when it refused this try
    std::string libraryError_;   // the library's last error line of this try (TLS)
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
