/*
 * Turns samples, alarm states and a device's names into ready MQTT messages and leaves the sending
 * to the caller. Naming composes the topics and the discovery JSON. The book decides which
 * messages are due: Take notes a sample and returns what is new in it, while OnConnect and Configs
 * build the retained messages again from those notes. Nothing here locks, so a caller with several
 * threads must guard the book itself. The topic texts also go into the unique ids, so a changed
 * text shows up in Home Assistant as a new sensor.
 */
#include "mqttmessages.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "decimaltext.h"
#include "maker.h"
#include "tarviktexts.h"

namespace mqtt {

namespace {

constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";
constexpr const char* kModel = "КЛВ 7306";

// Indexed by the number of the Quantity, so the rows must stand in the enum's order. The last
// number is a display hint for the config; it does not round the published value.
constexpr std::array<QuantityInfo, kQuantityCount> kQuantities{{
    {"temperature", "temperature", "°C", "температура", 2},
    {"humidity", "humidity", "%", "влажность", 1},
    {"dew_point", "temperature", "°C", "точка росы", 1},
    {"absolute_humidity", "absolute_humidity", "g/m³", "абсолютная влажность", 2},
}};

// The maker's name as the build sets it, without the contact details after
// its first comma.
std::string Manufacturer() {
    const std::string_view maker = kMakerName;
    // Without a comma find gives npos, and substr then takes the whole name.
    return std::string(maker.substr(0, maker.find(',')));
}

bool TopicSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The length of the UTF-8 sequence starting with this byte; 1 for a stray byte.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Continuation bytes (0x80 to 0xBF) fall through to 1, as ASCII does. The lead byte of с,
    // 0xD1, gives 2.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text counts as a stray byte, which also keeps the loop
    // below inside the text.
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

// Russian Cyrillic in Latin letters, as passports write names: the
// letters of U+0410..U+044F and Ё ё; null for any other character.
const char* LatinOf(std::string_view utf8) {
    // The soft sign gives an empty string, which is not null: the letter vanishes from the level
    // instead of becoming an underscore.
    static constexpr const char* kLower[32] = {
        "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "i",    "k",  "l", "m", "n", "o",  "p",
        "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "ie", "y", "",  "e", "iu", "ia"};
    static constexpr const char* kUpper[32] = {
        "A", "B", "V", "G", "D", "E",  "Zh", "Z",  "I",  "I",    "K",  "L", "M", "N", "O",  "P",
        "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "Ie", "Y", "",  "E", "Iu", "Ia"};
    // Reads two bytes unchecked, so the caller must pass a whole two-byte sequence.
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const auto next = static_cast<unsigned char>(utf8[1]);
    // For ж, 0xD0 0xB6, this is (0x10 << 6) | 0x36 = 0x436, and 0x436 - 0x430 = 6 picks zh.
    const unsigned code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
    if (code == 0x401) return "E";  // Ё
    if (code == 0x451) return "e";  // ё
    if (code >= 0x410 && code < 0x430) return kUpper[code - 0x410];
    if (code >= 0x430 && code < 0x450) return kLower[code - 0x430];
    return nullptr;
}

// FNV-1a, 32 bits: small, and the same on every machine and run.
std::uint32_t Fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // Through unsigned char, so that bytes from 0x80 up mix in the same way whether char is
        // signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Channels count from 0 in the code and from 1 in the topics: 0 gives channel1.
std::string ChannelLevel(int channel) {
    return "channel" + std::to_string(channel + 1);
}

}  // namespace

// The reference is into a constant table and stays valid for the whole run. The index is not
// checked.
const QuantityInfo& InfoOf(Quantity quantity) {
    return kQuantities[static_cast<std::size_t>(quantity)];
}

// Walks the tag by UTF-8 sequences, not bytes, so a character of several bytes becomes a single
// underscore: "lab 2€" gives lab_2_ and then, not being ASCII, the checksum.
std::string SanitizedDeviceTag(std::string_view tag) {
    std::string out;
    bool ascii = true;
    for (std::size_t at = 0; at < tag.size();) {
        const std::size_t length = SequenceLength(tag, at);
        if (length == 1 && TopicSafe(tag[at])) {
            out += tag[at];
        } else if (const char* latin = length == 2 ? LatinOf(tag.substr(at, 2)) : nullptr) {
            out += latin;
        } else {
            out += '_';
        }
        // The first byte is enough to test, since continuation bytes are only taken in after a
        // lead byte of 0xC0 or more.
        ascii = ascii && static_cast<unsigned char>(tag[at]) < 0x80;
        at += length;
    }
    // An ASCII tag keeps the level it always had (Home Assistant knows its
    // entities by it). Any other loses letters on the way (Cyrillic letters
    // alike in Latin, other scripts as _): the tag's own checksum beside them
    // keeps two tags apart, the same on every run.
    if (!ascii) {
        // An underscore, six hex digits and the closing zero fill the eight bytes exactly; the
        // mask below holds the number to six digits.
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "_%06x", Fnv1a(tag) & 0xFFFFFFu);
        out += suffix;
    }
    return out;
}

std::string ValueText(double value) {
    return PlainDecimal(RoundedValue(value));
}

// device_ is built from the member deviceTag_, because the parameter has been moved from by then.
// That relies on deviceTag_ being declared before device_ in the class, as members are initialised
// in the order of declaration.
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

// With the discovery prefix ha and the device lab, the dew point of channel 0 gives
// ha/sensor/klv7306_lab/channel1_dew_point/config.
std::string Naming::DiscoveryTopic(int channel, Quantity quantity) const {
    return discoveryPrefix_ + "/sensor/klv7306_" + device_ + "/" + ChannelLevel(channel) + "_" +
           InfoOf(quantity).topic + "/config";
}

// The state topic comes from ValueTopic, which Take uses too, so a config and its values cannot
// drift apart. The configs of a device share one identifier, by which Home Assistant groups its
// sensors.
std::string Naming::DiscoveryConfig(int channel, Quantity quantity, int expireAfter) const {
    const QuantityInfo& info = InfoOf(quantity);
    const std::string node = "klv7306_" + device_;
    // A brace list of pairs that begin with a string becomes a JSON object, while {node} becomes
    // an array of one; ordered_json keeps the keys in the order written.
    nlohmann::ordered_json config = {
        {"name",
         std::string(tarvik_text::kChannelPrefix) + std::to_string(channel + 1) + " " + info.name},
        {"unique_id", node + "_" + ChannelLevel(channel) + "_" + info.topic},
        {"state_topic", ValueTopic(channel, quantity)},
        {"device_class", info.deviceClass},
        {"unit_of_measurement", info.unit},
        {"suggested_display_precision", info.decimals},
        {"state_class", "measurement"},
        {"availability_topic", StatusTopic()},
        {"payload_available", kOnline},
        {"payload_not_available", kOffline},
        {"device",
         {{"identifiers", {node}},
          {"name", std::string(kModel) + " " + deviceTag_},
          {"manufacturer", Manufacturer()},
          {"model", kModel},
          {"sw_version", KLV_TOOLS_VERSION}}},
        {"origin", {{"name", "klv7306"}}},
    };
    if (expireAfter > 0) config["expire_after"] = expireAfter;
    // A tag that is not UTF-8 is still published: its stray bytes become U+FFFD.
    return config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// If channel 0 has only a temperature, the first sample gives one config and one value, the next
// just a value. The notes are made whether or not the lists get sent, so a caller that drops them
// while disconnected must send OnConnect's messages later.
Book::SampleMessages Book::Take(const Sample& sample) {
    SampleMessages out;
    for (int k = 0; k < kChannelCount; ++k) {
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            const auto& value = sample.values[q][static_cast<std::size_t>(k)];
            if (!value) continue;
            const auto quantity = static_cast<Quantity>(q);
            // The sample is indexed by quantity and then channel, seen_ the other way round.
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
        // An empty state leaves the known one in place. Of normal, none, normal, above, the first
        // and the last are published.
        if (!states[at] || states[at] == book[at]) continue;
        book[at] = states[at];
        out.push_back(Alarm(k, quantity, *states[at]));
    }
}

// Before the first sample this gives just the status and the clearing messages. Clearing comes
// last and so wins over a config on the same topic: the plan must allow for whatever the samples
// carry.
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
    AddClearing(out);
    return out;
}

// An empty retained payload makes the broker delete what it keeps under that topic. Configs are
// cleared only with discovery on, and the temperature's are left alone.
void Book::AddClearing(std::vector<Message>& out) const {
    const auto clear = [&](std::string topic) { out.push_back({std::move(topic), "", 1, true}); };
    for (int k = 0; k < kChannelCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (discovery_ && !plan_.humidity) {
            for (const Quantity wet :
                 {Quantity::Humidity, Quantity::DewPoint, Quantity::AbsoluteHumidity})
                clear(naming_.DiscoveryTopic(k, wet));
        }
        if (!plan_.temperatureLimits[at])
            clear(naming_.AlarmTopic(k, alarm_limits::Quantity::Temperature));
        if (!plan_.humidityLimits[at])
            clear(naming_.AlarmTopic(k, alarm_limits::Quantity::Humidity));
    }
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
    return {naming_.StatusTopic(), online && instrumentAnswers_ ? kOnline : kOffline, 1, true};
}

Message Book::Config(int channel, Quantity quantity) const {
    return {naming_.DiscoveryTopic(channel, quantity),
            naming_.DiscoveryConfig(channel, quantity, plan_.expireAfter), 1, true};
}

Message Book::Alarm(int channel, alarm_limits::Quantity quantity, alarm_limits::State state) const {
    return {naming_.AlarmTopic(channel, quantity), alarm_limits::StateName(state), 1, true};
}

}  // namespace mqtt
