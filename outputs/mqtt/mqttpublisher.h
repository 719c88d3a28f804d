#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "linkstate.h"
#include "measuringsession.h"
#include "mqttmessages.h"
#include "mqttsettings.h"
#include "programstate.h"
#include "sampleobserver.h"

struct mosquitto;
struct mosquitto_message;

// Publishes each sample a measuring session stores to an MQTT broker (the
// tool's `monitor --mqtt`): an observer of the session, beside the live
// service, that publishes the values of the session's view of the sample
// and derives nothing itself. Through libmosquitto, driven by a network
// thread of its own that does all the network work. The tick only hands a
// sample over and never waits: while the broker is away, or still busy
// with the previous sample's values, only the newest sample's values
// wait; configs and alarm states are published
// again on every connection. The broker's last will sets the status offline
// when the run dies or the link drops; a normal end publishes offline itself.
// Every failure, of the first try as of a later one (a refused connection,
// a name that does not resolve, a failed TLS handshake, a lost link), is
// followed by another try: after 3 s, then twice the wait each time, up to a
// minute, for as long as the run lasts. The first failure and the return
// are logged once each, from the tick (the log is the tick's). The status
// says offline while the instrument does not answer: from a run that ended
// for want of replies (or a port that would not open) until the next
// stored sample.
class MqttPublisher : public SampleObserver {
public:
    // Where the publisher's lines go, with the program's severities.
    using Log = std::function<void(ProgramState::Severity, const std::string&)>;

    static constexpr int kKeepAliveSeconds = 30;
    // How long a try waits for the broker's answer before it counts as
    // failed, and a normal end for the broker's receipt of offline.
    static constexpr std::chrono::seconds kAnswerWait{10};
    static constexpr std::chrono::seconds kEndWait{3};

    MqttPublisher(const MqttSettings& settings, const std::string& deviceTag,
                  const mqtt::Plan& plan, Log log);
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Starts connecting. False (said in the log) when the client cannot be
    // set up, or with --mqtt-required when the broker cannot be reached.
    bool Start();
    // Publishes what session stores from now on and follows its link, until
    // this publisher is gone.
    void Follow(MeasuringSession& session);
    // A stored sample: its measured values, the derived ones with the
    // plan's humidity, and the alarm states of the values weighed.
    void SampleStored(const SampleView& sample) override;
    // After every tick: tells the broker's loss or return, and whether the
    // instrument answers.
    void Ticked() override;

    // The messages of a sample, as SampleStored hands them over.
    void Offer(const mqtt::Sample& sample);
    // Whether the instrument answers: the status says offline while not.
    void SetInstrumentAnswers(bool answers);
    // Tells a loss or a return of the broker (Ticked does it).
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

    void Write(ProgramState::Severity severity, const std::string& text) const {
        if (log_) log_(severity, text);
    }

    const MqttSettings& options_;
    Log log_;
    bool humidity_;  // the plan publishes humidities
    MeasuringSession* session_ = nullptr;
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
