#include "mqttpublisher.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

#include "psychrometry.h"
#include "alarmsample.h"

namespace {

// Once per process, before the first client.
void InitLibrary() {
    static const int once = mosquitto_lib_init();
    (void)once;
}

std::string ErrorText(int code) {
    if (code == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(code);
}

// "every 3 s, then less often, up to once every 60 s": the library's backoff.
std::string RetryText() {
    return "trying again after " + std::to_string(MqttPublisher::kFirstRetry.count()) +
           " s, then less often, up to once every " +
           std::to_string(MqttPublisher::kLongestRetry.count()) + " s";
}

}  // namespace

MqttPublisher::MqttPublisher(const MqttOptions& options, const std::string& deviceTag,
                             const ConsoleLog& log)
    : options_(options),
      log_(log),
      book_(mqtt::Naming(options.prefix, deviceTag, options.discoveryPrefix), options.discovery) {}

MqttPublisher::~MqttPublisher() {
    Stop();
    if (client_ != nullptr) mosquitto_destroy(client_);
}

bool MqttPublisher::Start() {
    InitLibrary();
    // No client id of our own: the library makes a random one, and with a
    // clean session the broker keeps nothing of it.
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) {
        log_.Error("MQTT: cannot make a client: " + std::string(std::strerror(errno)));
        return false;
    }
    mosquitto_connect_callback_set(client_, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(client_, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(client_, &MqttPublisher::OnPublish);
    mosquitto_message_callback_set(client_, &MqttPublisher::OnMessage);
    const mqtt::Message will = book_.Status(false);
    int code =
        mosquitto_will_set(client_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                           will.payload.data(), will.qos, will.retain);
    if (code == MOSQ_ERR_SUCCESS && !options_.user.empty())
        code =
            mosquitto_username_pw_set(client_, options_.user.c_str(),
                                      options_.hasPassword ? options_.password.c_str() : nullptr);
    if (code == MOSQ_ERR_SUCCESS && options_.tls) {
        code = options_.caFile.empty() ? mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                                       : mosquitto_tls_set(client_, options_.caFile.c_str(),
                                                           nullptr, nullptr, nullptr, nullptr);
    }
    // A window of unacknowledged QoS 1 messages wide enough for every config
    // (20 by default): the configs of a sample then go out before its values.
    mosquitto_int_option(client_, MOSQ_OPT_SEND_MAXIMUM, 65535);
    if (code == MOSQ_ERR_SUCCESS)
        code = mosquitto_reconnect_delay_set(client_, static_cast<unsigned>(kFirstRetry.count()),
                                             static_cast<unsigned>(kLongestRetry.count()), true);
    if (code != MOSQ_ERR_SUCCESS) {
        log_.Error("MQTT: cannot set the client up: " + ErrorText(code));
        return false;
    }

    code =
        mosquitto_connect_async(client_, options_.host.c_str(), options_.Port(), kKeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) {
        const std::string why =
            code == MOSQ_ERR_EAI ? "the host name does not resolve" : ErrorText(code);
        if (options_.required) {
            log_.Error("MQTT broker " + options_.Address() + " not reached: " + why);
            return false;
        }
        Failed(why);
    }
    // The library's thread tries again by itself after a failed first try.
    code = mosquitto_loop_start(client_);
    if (code != MOSQ_ERR_SUCCESS) {
        log_.Error("MQTT: cannot start the client's thread: " + ErrorText(code));
        return false;
    }
    looping_ = true;
    if (!options_.required) return true;

    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kAnswerWait, [this] { return connected_ || failures_ > 0; });
    if (connected_) return true;
    log_.Error(
        "MQTT broker " + options_.Address() + " not reached: " +
        (failures_ > 0 ? why_ : "no answer in " + std::to_string(kAnswerWait.count()) + " s"));
    return false;
}

void MqttPublisher::OfferSample(const CTarvikDoc& doc, int slot, std::uint16_t acceptedMask,
                                int wetChannel, const alarm_limits::AlarmMonitor* alarms) {
    using alarm_limits::Quantity;
    const alarm_limits::AlarmSample values =
        alarm_limits::SampleAt(doc, slot, acceptedMask, wetChannel);
    mqtt::Sample sample;
    sample.values[static_cast<std::size_t>(mqtt::Quantity::Temperature)] = values.temperatures;
    sample.values[static_cast<std::size_t>(mqtt::Quantity::Humidity)] = values.humidities;
    auto& dewPoints = sample.values[static_cast<std::size_t>(mqtt::Quantity::DewPoint)];
    for (std::size_t k = 0; k < dewPoints.size(); ++k)
        if (values.temperatures[k] && values.humidities[k])
            dewPoints[k] = psychrometry::DewPointAt(*values.temperatures[k], *values.humidities[k]);
    for (int k = 0; alarms != nullptr && k < kChannelCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const alarm_limits::ChannelLimits& limits = alarms->LimitsOf(k);
        // A state is only known once a reading was weighed against the limits.
        if (limits.enabled && limits.temperature.Any() && values.temperatures[at])
            sample.temperatureAlarms[at] = alarms->StateOf(k, Quantity::Temperature);
        if (limits.enabled && limits.humidity.Any() && values.humidities[at])
            sample.humidityAlarms[at] = alarms->StateOf(k, Quantity::Humidity);
    }
    Offer(sample);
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

void MqttPublisher::Publish(const std::vector<mqtt::Message>& messages) {
    for (const mqtt::Message& m : messages)
        mosquitto_publish(client_, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                          m.payload.data(), m.qos, m.retain);
}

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
        for (int mid : mids)
            if (writtenEarly_.erase(mid) == 0) unwritten_.insert(mid);
        writtenEarly_.clear();
        if (connected_ && unwritten_.empty() && waiting_) {
            values = std::move(*waiting_);
            waiting_.reset();
        }
    }
}

void MqttPublisher::OnConnect(mosquitto* client, void* self, int code) {
    auto* me = static_cast<MqttPublisher*>(self);
    std::vector<mqtt::Message> lasting;
    std::vector<mqtt::Message> values;
    {
        std::lock_guard lock(me->mutex_);
        if (code != 0) {
            me->connected_ = false;
            me->why_ = mosquitto_connack_string(code);
            ++me->failures_;
            me->changed_.notify_all();
            return;
        }
        me->connected_ = true;
        ++me->connections_;
        me->unwritten_.clear();
        lasting = me->book_.OnConnect();
        if (me->waiting_ && !me->sending_) {
            values = std::move(*me->waiting_);
            me->waiting_.reset();
        }
        me->changed_.notify_all();
    }
    if (me->options_.discovery)
        mosquitto_subscribe(client, nullptr, me->book_.Names().BirthTopic().c_str(), 1);
    me->Publish(lasting);
    if (!values.empty()) me->SendValues(std::move(values));
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int code) {
    auto* me = static_cast<MqttPublisher*>(self);
    if (code == MOSQ_ERR_CONN_REFUSED) {
        // The broker's refusal, already told by OnConnect in its own words.
        std::lock_guard lock(me->mutex_);
        me->connected_ = false;
        return;
    }
    me->Failed(code == MOSQ_ERR_CONN_LOST ? "the connection was lost" : ErrorText(code));
}

void MqttPublisher::Failed(std::string why) {
    std::lock_guard lock(mutex_);
    connected_ = false;
    unwritten_.clear();
    why_ = std::move(why);
    ++failures_;
    changed_.notify_all();
}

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
            if (me->sending_ || me->finishing_) me->writtenEarly_.insert(mid);
            return;
        }
        if (!me->unwritten_.empty() || me->sending_ || !me->waiting_) return;
        values = std::move(*me->waiting_);
        me->waiting_.reset();
    }
    me->SendValues(std::move(values));
}

void MqttPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* me = static_cast<MqttPublisher*>(self);
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(message->payloadlen));
    if (message->topic != me->book_.Names().BirthTopic() || payload != "online") return;
    std::vector<mqtt::Message> configs;
    {
        std::lock_guard lock(me->mutex_);
        configs = me->book_.Configs();
    }
    me->Publish(configs);
}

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
    if (failures != failuresSeen_ && told_ == Told::Up) {
        log_.Warning(broker + " lost: " + why + "; the run goes on, " + RetryText());
        told_ = Told::Lost;
    }
    failuresSeen_ = failures;
    if (connected && told_ != Told::Up) {
        if (everUp_) {
            log_.Info(broker + " back; publishing goes on");
        } else {
            log_.Info("MQTT: publishing to " + options_.Address() + " under " + options_.prefix +
                      "/" + book_.Names().Device());
        }
        told_ = Told::Up;
        everUp_ = true;
    } else if (!connected && told_ == Told::Nothing && failures > 0) {
        log_.Warning(broker + " not reached: " + why + "; the run goes on, " + RetryText());
        told_ = Told::Lost;
    }
}

void MqttPublisher::Finish() {
    if (client_ == nullptr || !looping_) return;
    Poll();
    const mqtt::Message offline = book_.Status(false);
    std::unique_lock lock(mutex_);
    if (connected_) {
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

void MqttPublisher::Stop() {
    if (!looping_) return;
    looping_ = false;
    bool connected;
    {
        std::lock_guard lock(mutex_);
        connected = connected_;
    }
    mosquitto_disconnect(client_);
    // Connected, the library's loop ends with the disconnection; otherwise
    // it may sleep before its next try, and is stopped outright.
    mosquitto_loop_stop(client_, !connected);
}
