/*
 * Publishes the samples of a measuring run to an MQTT broker without holding up the run. A network
 * thread owns the connection: it connects, runs the library's loop, in which the callbacks arrive,
 * and tries again after a failure. Samples come in through SampleStored and Offer; configs, alarms
 * and status go out at once when connected, while of the values only the newest set waits for the
 * one before it to be written. The mutex guards the book and the connection state shared by both
 * sides, and is released before publishing because the callbacks take it too. Start comes first,
 * and Finish ends the run with an offline status.
 */
#include "mqttpublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "decimaltext.h"

namespace {

// Once per process, before the first client.
void InitLibrary() {
    // A static local is initialised once even if several threads arrive together, so later calls
    // cost nothing.
    static const int once = mosquitto_lib_init();
    (void)once;
}

std::string ErrorText(int code) {
    // The reason is then in errno, read here at the time of the call.
    if (code == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(code);
}

constexpr const char* kSystemAuthorities = "/etc/ssl/certs";

// The errors that explain by themselves why a try got no answer. Others, such as the EINPROGRESS
// of a connection still being made, say nothing useful to the reader of the log.
bool IsConnectError(int error) {
    return error == ECONNREFUSED || error == ECONNRESET || error == EHOSTUNREACH ||
           error == ENETUNREACH;
}

std::string SecondsText(std::chrono::milliseconds wait) {
    // Divided as a double to keep the fraction: 1500 ms reads 1.5 s.
    return PlainDecimal(static_cast<double>(wait.count()) / 1000) + " s";
}

using Severity = ProgramState::Severity;

}  // namespace

// humidity_ repeats the book's plan, so that SampleStored fills in humidity values exactly when
// the plan allows them; otherwise the book would clear their configs on each connection.
MqttPublisher::MqttPublisher(const MqttSettings& settings, const std::string& deviceTag,
                             const mqtt::Plan& plan, Log log)
    : options_(settings),
      log_(std::move(log)),
      humidity_(plan.humidity),
      book_(mqtt::Naming(settings.prefix, deviceTag, settings.discoveryPrefix), settings.discovery,
            plan) {}

// The order matters: first the session stops calling in, then the network thread is joined, and
// only then is the client it uses destroyed. After Finish the Stop here does nothing.
MqttPublisher::~MqttPublisher() {
    if (session_ != nullptr) session_->RemoveObserver(this);
    Stop();
    if (client_ != nullptr) mosquitto_destroy(client_);
}

// False means that the set-up failed or that a required broker was not reached. In the second case
// the network thread is already running and keeps trying until Finish, Stop or the destructor ends
// it. Without the required option, true says nothing yet about the connection.
bool MqttPublisher::Start() {
    InitLibrary();
    // No client id of our own: the library makes a random one, and with a
    // clean session the broker keeps nothing of it.
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) {
        Write(Severity::Error, "MQTT: cannot make a client: " + std::string(std::strerror(errno)));
        return false;
    }
    // The tick publishes while the network thread runs the connection.
    mosquitto_threaded_set(client_, true);
    mosquitto_connect_callback_set(client_, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(client_, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(client_, &MqttPublisher::OnPublish);
    mosquitto_message_callback_set(client_, &MqttPublisher::OnMessage);
    mosquitto_log_callback_set(client_, &MqttPublisher::OnLog);
    // The will travels in the connect request, so it has to be set before the first try.
    const mqtt::Message will = book_.Status(false);
    int code =
        mosquitto_will_set(client_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                           will.payload.data(), will.qos, will.retain);
    // Each step runs only if the one before succeeded, so the first failure is the one reported. A
    // null password means none was given, which differs from an empty one.
    if (code == MOSQ_ERR_SUCCESS && !options_.user.empty())
        code =
            mosquitto_username_pw_set(client_, options_.user.c_str(),
                                      options_.hasPassword ? options_.password.c_str() : nullptr);
    if (code == MOSQ_ERR_SUCCESS && options_.tls) {
        // The system's authorities by their folder: the library's own option
        // for them refuses every try after a failed handshake.
        code = options_.caFile.empty() ? mosquitto_tls_set(client_, nullptr, kSystemAuthorities,
                                                           nullptr, nullptr, nullptr)
                                       : mosquitto_tls_set(client_, options_.caFile.c_str(),
                                                           nullptr, nullptr, nullptr, nullptr);
    }
    // A window of unacknowledged QoS 1 messages wide enough for every config
    // (20 by default): the configs of a sample then go out before its values.
    mosquitto_int_option(client_, MOSQ_OPT_SEND_MAXIMUM, 65535);
    if (code != MOSQ_ERR_SUCCESS) {
        Write(Severity::Error, "MQTT: cannot set the client up: " + ErrorText(code));
        return false;
    }
    // Callbacks can arrive from here on, so the client must be fully set up before this line.
    network_ = std::thread([this] { Network(); });
    if (!options_.required) return true;

    // A try ends within kAnswerWait, and tells why.
    std::unique_lock lock(mutex_);
    // The five extra seconds let the thread's own limit run out first, so that why_ is filled in.
    // The first failed try ends the wait; later tries are not awaited.
    changed_.wait_for(lock, kAnswerWait + std::chrono::seconds(5),
                      [this] { return connected_ || failures_ > 0; });
    if (connected_) return true;
    Write(Severity::Error, "MQTT broker " + options_.Address() +
                               " not reached: " + (failures_ > 0 ? why_ : "no answer"));
    return false;
}

// Each pass is one try: connect, run the loop until an error, the time limit or a stop, note the
// failure, wait. With a first retry of 5 s and a longest of 60 s, the waits are 5, 10, 20, 40, 60
// and 60 s again.
void MqttPublisher::Network() {
    std::chrono::milliseconds wait = options_.firstRetry;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // Unlike connected_, which OnDisconnect clears, this flag stays set until the next
            // try. It lets the code after the loop tell a lost connection from one that was never
            // made.
            acknowledged_ = false;
            refusal_.clear();
            libraryError_.clear();
        }
        // The loop's time-out bounds how long Stop waits for a connection
        // still being made; a publish or a disconnection wakes it at once.
        int code = mosquitto_connect_async(client_, options_.host.c_str(), options_.Port(),
                                           kKeepAliveSeconds);
        // Saved at once, as later calls may overwrite errno.
        int error = errno;
        const int connectError = error;
        // Unanswered, a try ends after kAnswerWait: with TLS, a refused
        // connection leaves the library waiting for ever.
        const auto limit = std::chrono::steady_clock::now() + kAnswerWait;
        bool unanswered = false;
        while (code == MOSQ_ERR_SUCCESS && !unanswered) {
            bool stop = false;
            bool up = false;
            {
                std::lock_guard lock(mutex_);
                stop = stopping_;
                up = acknowledged_;
                // The limit applies only until the broker has accepted the connection; after that
                // the loop runs on for as long as it succeeds.
                unanswered = !up && std::chrono::steady_clock::now() > limit;
            }
            // At most ten rounds of 100 ms, about a second, and fewer once the loop reports the
            // disconnection. A connection never accepted has nothing to send and gets no round.
            if (stop) {
                // Stop's disconnection (made just after stopping_ is set)
                // goes out first, so the broker does not take the end for
                // a loss and publish the will.
                for (int k = 0; up && k < 10 && mosquitto_loop(client_, 100, 1) == MOSQ_ERR_SUCCESS;
                     ++k) {
                }
                return;
            }
            if (unanswered) break;
            code = mosquitto_loop(client_, 500, 1);
            error = errno;
            // Sends configs that an earlier birth message asked for too soon; the loop's time-out
            // makes this check come round about twice a second or more often.
            if (code == MOSQ_ERR_SUCCESS) Republish(false);
        }
        std::unique_lock lock(mutex_);
        // An end brought about by Stop is not counted as a failure.
        if (stopping_) return;
        const bool wasUp = acknowledged_;
        connected_ = false;
        // Messages of the ended connection will not be reported as written any more; ids left here
        // would hold back the next values for good.
        unwritten_.clear();
        if (unanswered) {
            // The library swallowed why; the connect's own error, if any, tells it.
            why_ = IsConnectError(connectError)
                       ? std::strerror(connectError)
                       : "no answer in " + std::to_string(kAnswerWait.count()) + " s";
        } else {
            why_ = FailureText(code, error, wasUp);
        }
        // Poll compares this count with the one it saw last, so a loss is noticed even if the
        // connection is back before the next tick.
        ++failures_;
        changed_.notify_all();
        // Only an accepted connection resets the wait; a broker that keeps refusing is tried less
        // and less often.
        if (wasUp) wait = options_.firstRetry;
        // The mutex is released during the wait, and Stop cuts it short.
        if (changed_.wait_for(lock, wait, [this] { return stopping_; })) return;
        wait = std::min(wait * 2, options_.longestRetry);
    }
}

// Called with the mutex held, as refusal_ and libraryError_ are written by callbacks. The broker's
// own refusal comes first because it says more than the library's code; error is the errno saved
// right after the failed call.
std::string MqttPublisher::FailureText(int code, int error, bool wasUp) const {
    if (!refusal_.empty()) return refusal_;
    switch (code) {
        case MOSQ_ERR_EAI:
            return "the host name does not resolve";
        case MOSQ_ERR_TLS:
            return "the TLS handshake failed" +
                   (libraryError_.empty() ? std::string() : " (" + libraryError_ + ")");
        case MOSQ_ERR_CONN_LOST:
        case MOSQ_ERR_NO_CONN:
            return wasUp ? "the connection was lost" : "the broker closed the connection";
        case MOSQ_ERR_KEEPALIVE:
            return "the broker stopped answering";
        case MOSQ_ERR_ERRNO:
            return std::strerror(error);
        default:
            break;
    }
    return mosquitto_strerror(code);
}

// Only a pointer is kept, so the session must still exist when another is followed or this object
// is destroyed.
void MqttPublisher::Follow(MeasuringSession& session) {
    if (session_ != nullptr) session_->RemoveObserver(this);
    session_ = &session;
    session.AddObserver(this);
}

// Channels without a measured value stay empty in the sample, and the book skips them. The index k
// is also the channel number, so the view may hold no more than kChannelCount channels.
void MqttPublisher::SampleStored(const SampleView& view) {
    const auto at = [](mqtt::Quantity quantity) { return static_cast<std::size_t>(quantity); };
    mqtt::Sample sample;
    for (std::size_t k = 0; k < view.channels.size(); ++k) {
        const ChannelView& channel = view.channels[k];
        const auto temperature = channel.MeasuredTemperature();
        sample.values[at(mqtt::Quantity::Temperature)][k] = temperature;
        // A state is only known once a value was weighed against the limits.
        if (temperature) sample.temperatureAlarms[k] = channel.temperatureAlarm;
        if (!humidity_) continue;
        const auto humidity = channel.MeasuredHumidity();
        sample.values[at(mqtt::Quantity::Humidity)][k] = humidity;
        sample.values[at(mqtt::Quantity::DewPoint)][k] = channel.MeasuredDewPoint();
        sample.values[at(mqtt::Quantity::AbsoluteHumidity)][k] = channel.MeasuredAbsoluteHumidity();
        if (humidity) sample.humidityAlarms[k] = channel.humidityAlarm;
    }
    // A stored sample is a valid reply: the instrument answers (again).
    SetInstrumentAnswers(true);
    // After the status, so that a returning instrument is announced as online before its new
    // values.
    Offer(sample);
}

void MqttPublisher::Ticked() {
    Poll();
    if (session_ == nullptr) return;
    // A run that ended for want of replies, or a port that would not open:
    // the instrument does not answer until a sample is stored again (a
    // reopened port is no answer yet).
    const LinkState link = session_->Link();
    if (!link.Running() &&
        (link.end == LinkState::End::LinkLost || link.end == LinkState::End::PortError))
        SetInstrumentAnswers(false);
}

void MqttPublisher::Offer(const mqtt::Sample& sample) {
    std::vector<mqtt::Message> lasting;
    std::vector<mqtt::Message> values;
    {
        std::lock_guard lock(mutex_);
        mqtt::Book::SampleMessages messages = book_.Take(sample);
        // Away from the broker, the book keeps configs and alarm states for
        // the next connection; only the newest values wait.
        if (!connected_ || sending_ || !unwritten_.empty()) {
            waiting_ = std::move(messages.values);
            if (!connected_) return;
        } else {
            values = std::move(messages.values);
            waiting_.reset();
        }
        lasting = std::move(messages.lasting);
    }
    Publish(lasting);
    if (!values.empty()) SendValues(std::move(values));
}

// The length is passed on its own, so the empty payloads that clear a retained topic work as well.
void MqttPublisher::Publish(const std::vector<mqtt::Message>& messages) {
    for (const mqtt::Message& m : messages)
        mosquitto_publish(client_, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                          m.payload.data(), m.qos, m.retain);
}

// Call it without the mutex. The library may report a message as written before its id is noted
// here, so while sending_ is set OnPublish collects such ids in writtenEarly_.
void MqttPublisher::SendValues(std::vector<mqtt::Message> values) {
    while (!values.empty()) {
        {
            std::lock_guard lock(mutex_);
            sending_ = true;
        }
        std::vector<int> mids;
        for (const mqtt::Message& m : values) {
            int mid = 0;
            if (mosquitto_publish(client_, &mid, m.topic.c_str(),
                                  static_cast<int>(m.payload.size()), m.payload.data(), m.qos,
                                  m.retain) == MOSQ_ERR_SUCCESS)
                mids.push_back(mid);
        }
        values.clear();
        std::lock_guard lock(mutex_);
        sending_ = false;
        // With ids 7, 8 and 9, and 7 reported meanwhile, 8 and 9 go into unwritten_; the report of
        // the last one releases the waiting values.
        for (int mid : mids)
            if (writtenEarly_.erase(mid) == 0) unwritten_.insert(mid);
        // Ids of configs and alarms may be in there too. Kept, they could match a later message,
        // as MQTT ids are 16 bits and get used again.
        writtenEarly_.clear();
        // When everything was reported early, no report is left to release the waiting values, so
        // they go out in another round here.
        if (connected_ && unwritten_.empty() && waiting_) {
            values = std::move(*waiting_);
            waiting_.reset();
        }
    }
}

// Runs on the network thread inside the library's loop; self is the pointer given to
// mosquitto_new.
void MqttPublisher::OnConnect(mosquitto* client, void* self, int code) {
    auto* me = static_cast<MqttPublisher*>(self);
    std::vector<mqtt::Message> lasting;
    std::vector<mqtt::Message> values;
    {
        std::lock_guard lock(me->mutex_);
        if (code != 0) {
            // The network thread tells it once the library ends the try.
            me->refusal_ = mosquitto_connack_string(code);
            return;
        }
        me->connected_ = true;
        me->acknowledged_ = true;
        me->unwritten_.clear();
        lasting = me->book_.OnConnect();
        // While the other thread is still in SendValues, it picks the waiting values up itself at
        // the end of its round.
        if (me->waiting_ && !me->sending_) {
            values = std::move(*me->waiting_);
            me->waiting_.reset();
        }
        me->changed_.notify_all();
    }
    // Needed on each connection, since with a clean session the broker forgets subscriptions. The
    // names never change after construction, so they are read without the mutex.
    if (me->options_.discovery)
        mosquitto_subscribe(client, nullptr, me->book_.Names().BirthTopic().c_str(), 1);
    // Before the values, so that a sensor's config is on its way ahead of its first value.
    me->Publish(lasting);
    if (!values.empty()) me->SendValues(std::move(values));
}

// The network thread tells why, once the library's loop returns.
void MqttPublisher::OnDisconnect(mosquitto*, void* self, int) {
    auto* me = static_cast<MqttPublisher*>(self);
    std::lock_guard lock(me->mutex_);
    // From now on Offer only keeps the newest values. acknowledged_ is left alone, as the network
    // thread still needs it to word the failure.
    me->connected_ = false;
    me->unwritten_.clear();
}

void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    // Keeps the latest error text of the current try, which FailureText adds to a failed TLS
    // handshake.
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr) return;
    auto* me = static_cast<MqttPublisher*>(self);
    std::lock_guard lock(me->mutex_);
    me->libraryError_ = text;
}

// A QoS 0 message is reported once it is written, a QoS 1 message once the broker has acknowledged
// it.
void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* me = static_cast<MqttPublisher*>(self);
    std::vector<mqtt::Message> values;
    {
        std::lock_guard lock(me->mutex_);
        if (me->offlineMid_ == mid) {
            me->offlineDone_ = true;
            me->changed_.notify_all();
            return;
        }
        if (me->unwritten_.erase(mid) == 0) {
            // An unknown id belongs to a config, alarm or status, or to a message whose sender has
            // not noted it yet. It is kept only while a sender will look for it; otherwise the set
            // would grow with each config.
            if (me->sending_ || me->finishing_) me->writtenEarly_.insert(mid);
            return;
        }
        // Only the report of the last outstanding id releases the waiting values.
        if (!me->unwritten_.empty() || me->sending_ || !me->waiting_) return;
        values = std::move(*me->waiting_);
        me->waiting_.reset();
    }
    me->SendValues(std::move(values));
}

void MqttPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* me = static_cast<MqttPublisher*>(self);
    // Built with its length, as an MQTT payload has no closing zero.
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(message->payloadlen));
    if (message->topic != me->book_.Names().BirthTopic() || payload != "online") return;
    me->Republish(true);
}

// On the network thread.
void MqttPublisher::Republish(bool birth) {
    std::vector<mqtt::Message> configs;
    {
        std::lock_guard lock(mutex_);
        // birth is true for a birth message and false for the network loop's regular check, which
        // acts only on a postponed one.
        if (!birth && !republishDue_) return;
        const auto now = std::chrono::steady_clock::now();
        // The default time point means that nothing was republished yet, so the first birth passes
        // at once. With a gap of 60 s, births at 0, 10 and 20 s send the configs at 0 and once
        // more at about 60 s.
        if (lastRepublish_ != std::chrono::steady_clock::time_point{} &&
            now - lastRepublish_ < options_.republishGap) {
            republishDue_ = republishDue_ || birth;
            return;
        }
        lastRepublish_ = now;
        republishDue_ = false;
        configs = book_.Configs();
    }
    Publish(configs);
}

void MqttPublisher::SetInstrumentAnswers(bool answers) {
    std::optional<mqtt::Message> status;
    {
        std::lock_guard lock(mutex_);
        // Only a change is published. Without a connection the book alone is updated, and
        // OnConnect sends the status later.
        if (book_.InstrumentAnswers() == answers) return;
        book_.SetInstrumentAnswers(answers);
        if (connected_) status = book_.Status(true);
    }
    if (status) Publish({*status});
}

// Writes to the log only when the state last told changes, so repeated failed tries stay silent.
// The shared fields are copied first, and the log is written without the mutex.
void MqttPublisher::Poll() {
    bool connected;
    long failures;
    std::string why;
    {
        std::lock_guard lock(mutex_);
        connected = connected_;
        failures = failures_;
        why = why_;
    }
    const std::string broker = "MQTT broker " + options_.Address();
    const std::string retrying = "trying again after " + SecondsText(options_.firstRetry) +
                                 ", then after twice the wait each time, up to " +
                                 SecondsText(options_.longestRetry);
    // If the connection was lost and restored between two ticks, this warns of the loss and the
    // next block reports the return in the same call.
    if (failures != failuresSeen_ && told_ == Told::Up) {
        Write(Severity::Warning, broker + " lost: " + why + "; the run goes on, " + retrying);
        told_ = Told::Lost;
    }
    failuresSeen_ = failures;
    if (connected && told_ != Told::Up) {
        if (everUp_) {
            Write(Severity::Info, broker + " back; publishing goes on");
        } else {
            Write(Severity::Info, "MQTT: publishing to " + options_.Address() + " under " +
                                      options_.prefix + "/" + book_.Names().Device());
        }
        told_ = Told::Up;
        everUp_ = true;
    } else if (!connected && told_ == Told::Nothing && failures > 0) {
        Write(Severity::Warning,
              broker + " not reached: " + why + "; the run goes on, " + retrying);
        told_ = Told::Lost;
    }
}

void MqttPublisher::Finish() {
    if (!network_.joinable()) return;
    Poll();
    // A proper disconnection makes the broker discard the will, so the offline status has to be
    // published explicitly.
    const mqtt::Message offline = book_.Status(false);
    std::unique_lock lock(mutex_);
    if (connected_) {
        // The acknowledgement may arrive before offlineMid_ is set below. With this flag OnPublish
        // keeps the unknown id in writtenEarly_, where it is then looked up.
        finishing_ = true;
        lock.unlock();
        int mid = 0;
        const bool sent =
            mosquitto_publish(client_, &mid, offline.topic.c_str(),
                              static_cast<int>(offline.payload.size()), offline.payload.data(),
                              offline.qos, offline.retain) == MOSQ_ERR_SUCCESS;
        lock.lock();
        if (sent) {
            offlineMid_ = mid;
            offlineDone_ = writtenEarly_.count(mid) > 0;
            // The broker's receipt of QoS 1, so the offline is not lost in the close.
            changed_.wait_for(lock, kEndWait, [this] { return offlineDone_ || !connected_; });
        }
    }
    lock.unlock();
    Stop();
}

// A second call finds the thread joined and returns. stopping_ is set before the disconnection, so
// the network thread takes the end as intended, and the notification wakes it from a retry wait.
void MqttPublisher::Stop() {
    if (!network_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // The network thread sends it before it ends, and wakes for it.
    mosquitto_disconnect(client_);
    // The mutex must be free here, as the thread takes it once more before it ends.
    network_.join();
}
