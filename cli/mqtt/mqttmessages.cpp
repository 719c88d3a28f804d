#include "mqttmessages.h"

#include <nlohmann/json.hpp>

#include "lineprotocol.h"
#include "tarviktexts.h"

namespace mqtt {

namespace {

constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";
constexpr const char* kModel = "КЛВ 7306";

constexpr std::array<QuantityInfo, kQuantityCount> kQuantities{{
    {"temperature", "temperature", "°C", "температура"},
    {"humidity", "humidity", "%", "влажность"},
    {"dew_point", "temperature", "°C", "точка росы"},
}};

bool TopicSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The length of the UTF-8 sequence starting with this byte; 1 for a stray byte.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

std::string ChannelLevel(int channel) {
    return "channel" + std::to_string(channel + 1);
}

}  // namespace

const QuantityInfo& InfoOf(Quantity quantity) {
    return kQuantities[static_cast<std::size_t>(quantity)];
}

std::string SanitizedDeviceTag(std::string_view tag) {
    std::string out;
    for (std::size_t at = 0; at < tag.size();) {
        const std::size_t length = SequenceLength(tag, at);
        out += length == 1 && TopicSafe(tag[at]) ? tag[at] : '_';
        at += length;
    }
    return out;
}

std::string ValueText(double value) {
    return line_protocol::FloatText(value);
}

const char* StateText(alarm_limits::State state) {
    switch (state) {
        case alarm_limits::State::Above:
            return "above";
        case alarm_limits::State::Below:
            return "below";
        case alarm_limits::State::Normal:
            break;
    }
    return "normal";
}

Naming::Naming(std::string prefix, std::string deviceTag, std::string discoveryPrefix)
    : prefix_(std::move(prefix)),
      deviceTag_(std::move(deviceTag)),
      device_(SanitizedDeviceTag(deviceTag_)),
      discoveryPrefix_(std::move(discoveryPrefix)) {}

std::string Naming::ValueTopic(int channel, Quantity quantity) const {
    return prefix_ + "/" + device_ + "/" + ChannelLevel(channel) + "/" + InfoOf(quantity).topic;
}

std::string Naming::AlarmTopic(int channel, alarm_limits::Quantity quantity) const {
    return prefix_ + "/" + device_ + "/" + ChannelLevel(channel) +
           (quantity == alarm_limits::Quantity::Temperature ? "/alarm" : "/humidity_alarm");
}

std::string Naming::StatusTopic() const {
    return prefix_ + "/" + device_ + "/status";
}

std::string Naming::BirthTopic() const {
    return discoveryPrefix_ + "/status";
}

std::string Naming::DiscoveryTopic(int channel, Quantity quantity) const {
    return discoveryPrefix_ + "/sensor/klv7306_" + device_ + "/" + ChannelLevel(channel) + "_" +
           InfoOf(quantity).topic + "/config";
}

std::string Naming::DiscoveryConfig(int channel, Quantity quantity) const {
    const QuantityInfo& info = InfoOf(quantity);
    const std::string node = "klv7306_" + device_;
    const nlohmann::ordered_json config = {
        {"name",
         std::string(tarvik_text::kChannelPrefix) + std::to_string(channel + 1) + " " + info.name},
        {"unique_id", node + "_" + ChannelLevel(channel) + "_" + info.topic},
        {"state_topic", ValueTopic(channel, quantity)},
        {"device_class", info.deviceClass},
        {"unit_of_measurement", info.unit},
        {"state_class", "measurement"},
        {"availability_topic", StatusTopic()},
        {"payload_available", kOnline},
        {"payload_not_available", kOffline},
        {"device",
         {{"identifiers", {node}},
          {"name", std::string(kModel) + " " + deviceTag_},
          {"model", kModel}}},
        {"origin", {{"name", "klv7306"}}},
    };
    // A tag that is not UTF-8 is still published: its stray bytes become U+FFFD.
    return config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Book::SampleMessages Book::Take(const Sample& sample) {
    SampleMessages out;
    for (int k = 0; k < kChannelCount; ++k) {
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            const auto& value = sample.values[q][static_cast<std::size_t>(k)];
            if (!value) continue;
            const auto quantity = static_cast<Quantity>(q);
            bool& seen = seen_[static_cast<std::size_t>(k)][q];
            if (!seen && discovery_) out.lasting.push_back(Config(k, quantity));
            seen = true;
            out.values.push_back({naming_.ValueTopic(k, quantity), ValueText(*value), 0, false});
        }
    }
    NoteAlarms(sample.temperatureAlarms, alarm_limits::Quantity::Temperature, temperatureAlarms_,
               out.lasting);
    NoteAlarms(sample.humidityAlarms, alarm_limits::Quantity::Humidity, humidityAlarms_,
               out.lasting);
    return out;
}

void Book::NoteAlarms(const Sample::States& states, alarm_limits::Quantity quantity,
                      AlarmBook& book, std::vector<Message>& out) {
    for (int k = 0; k < kChannelCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (!states[at] || states[at] == book[at]) continue;
        book[at] = states[at];
        out.push_back(Alarm(k, quantity, *states[at]));
    }
}

std::vector<Message> Book::OnConnect() const {
    std::vector<Message> out{Status(true)};
    for (const Message& config : Configs()) out.push_back(config);
    for (int k = 0; k < kChannelCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (temperatureAlarms_[at])
            out.push_back(Alarm(k, alarm_limits::Quantity::Temperature, *temperatureAlarms_[at]));
        if (humidityAlarms_[at])
            out.push_back(Alarm(k, alarm_limits::Quantity::Humidity, *humidityAlarms_[at]));
    }
    return out;
}

std::vector<Message> Book::Configs() const {
    std::vector<Message> out;
    if (!discovery_) return out;
    for (int k = 0; k < kChannelCount; ++k)
        for (std::size_t q = 0; q < kQuantityCount; ++q)
            if (seen_[static_cast<std::size_t>(k)][q])
                out.push_back(Config(k, static_cast<Quantity>(q)));
    return out;
}

Message Book::Status(bool online) const {
    return {naming_.StatusTopic(), online ? kOnline : kOffline, 1, true};
}

Message Book::Config(int channel, Quantity quantity) const {
    return {naming_.DiscoveryTopic(channel, quantity), naming_.DiscoveryConfig(channel, quantity),
            1, true};
}

Message Book::Alarm(int channel, alarm_limits::Quantity quantity, alarm_limits::State state) const {
    return {naming_.AlarmTopic(channel, quantity), StateText(state), 1, true};
}

}  // namespace mqtt
