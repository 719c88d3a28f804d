#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "alarmmonitor.h"
#include "channels.h"

// What a run publishes to an MQTT broker, built without any I/O:
//   <prefix>/<device>/channel<N>/<quantity>   a value: plain number, dot decimal (QoS 0);
//                                             temperature, humidity, dew_point, absolute_humidity
//   <prefix>/<device>/channel<N>/alarm        above|below|normal (QoS 1, retained);
//   <prefix>/<device>/channel<N>/humidity_alarm   the same for the humidity limits
//   <prefix>/<device>/status                  online|offline (QoS 1, retained; the will)
//   <discovery>/sensor/klv7306_<device>/channel<N>_<quantity>/config
//                                             Home Assistant's discovery config (QoS 1, retained)
// <device> is the device tag with every character outside A-Z a-z 0-9 _ -
// replaced by _, so that it is one topic level and a valid discovery node id;
// in a tag that is not all ASCII, Russian letters are written in Latin ones
// and a checksum of the tag follows ("склад": sklad_xxxxxx), so that two
// such tags never share a level.
namespace mqtt {

// The quantities a channel publishes, in topic order: the three after the
// temperature with --wet, as the line protocol has them.
enum class Quantity { Temperature, Humidity, DewPoint, AbsoluteHumidity };
inline constexpr std::size_t kQuantityCount = 4;

struct QuantityInfo {
    const char* topic;        // "temperature": the topic level and the config's object id
    const char* deviceClass;  // Home Assistant's sensor device class
    const char* unit;
    const char* name;  // how the entity is named beside its channel
    int decimals;      // how many Home Assistant shows
};
const QuantityInfo& InfoOf(Quantity quantity);

struct Message {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
    bool operator==(const Message&) const = default;
};

// What a run can publish at all, known from its options. Whatever lies
// outside it an earlier run may have left retained: on each connection the
// book clears it (an empty retained message), so Home Assistant drops the
// humidity sensors of a run without --wet and no alarm state stays behind
// its limits.
struct Plan {
    bool humidity = false;  // --wet: humidity and dew point
    std::array<bool, kChannelCount> temperatureLimits{};
    std::array<bool, kChannelCount> humidityLimits{};
    // Seconds after which Home Assistant takes a value for gone when no
    // new one came; 0: never.
    int expireAfter = 0;
};

// One stored sample: per quantity, the value of each channel accepted in it
// (empty where none), and the alarm states after it of the watched ones.
struct Sample {
    std::array<alarm_limits::SampleValues, kQuantityCount> values{};
    using States = std::array<std::optional<alarm_limits::State>, kChannelCount>;
    States temperatureAlarms{};  // set where the channel's temperature has limits
    States humidityAlarms{};
};

std::string SanitizedDeviceTag(std::string_view tag);
// The value as the line protocol writes it: to the program's four decimals,
// as the shortest plain decimal text ("21.3", "57.9712").
std::string ValueText(double value);
const char* StateText(alarm_limits::State state);

// The topics and discovery configs of one device.
class Naming {
public:
    Naming(std::string prefix, std::string deviceTag, std::string discoveryPrefix);

    const std::string& Device() const { return device_; }
    std::string ValueTopic(int channel, Quantity quantity) const;  // channel 0..9
    std::string AlarmTopic(int channel, alarm_limits::Quantity quantity) const;
    std::string StatusTopic() const;
    // Home Assistant's birth message comes here: <discovery>/status.
    std::string BirthTopic() const;
    std::string DiscoveryTopic(int channel, Quantity quantity) const;
    std::string DiscoveryConfig(int channel, Quantity quantity, int expireAfter = 0) const;

private:
    std::string prefix_;
    std::string deviceTag_;  // as given, for the device's name
    std::string device_;     // sanitised
    std::string discoveryPrefix_;
};

// What to publish when: remembers which channel quantities have had a value
// (each gets its config before its first value) and the alarm states known,
// so that a new connection can publish them all again.
class Book {
public:
    Book(Naming naming, bool discovery, Plan plan = {})
        : naming_(std::move(naming)), discovery_(discovery), plan_(plan) {}

    struct SampleMessages {
        std::vector<Message> lasting;  // configs and alarm changes: retained, QoS 1
        std::vector<Message> values;   // QoS 0, not retained
    };
    // The messages of a stored sample; the book takes note of what it holds.
    SampleMessages Take(const Sample& sample);
    // On each connection: the status, every config and every known alarm
    // state, then the clearing of what the plan leaves out.
    std::vector<Message> OnConnect() const;
    // Home Assistant came (back) online: every config again.
    std::vector<Message> Configs() const;
    // online while the instrument answers; offline (the will's too) else.
    Message Status(bool online) const;
    // Whether the instrument answers; Status(true) says offline while not.
    void SetInstrumentAnswers(bool answers) { instrumentAnswers_ = answers; }
    bool InstrumentAnswers() const { return instrumentAnswers_; }
    const Naming& Names() const { return naming_; }

private:
    using AlarmBook = std::array<std::optional<alarm_limits::State>, kChannelCount>;
    void NoteAlarms(const Sample::States& states, alarm_limits::Quantity quantity, AlarmBook& book,
                    std::vector<Message>& out);
    Message Config(int channel, Quantity quantity) const;
    Message Alarm(int channel, alarm_limits::Quantity quantity, alarm_limits::State state) const;
    void AddClearing(std::vector<Message>& out) const;

    Naming naming_;
    bool discovery_;
    Plan plan_;
    bool instrumentAnswers_ = true;
    std::array<std::array<bool, kQuantityCount>, kChannelCount> seen_{};
    AlarmBook temperatureAlarms_{};
    AlarmBook humidityAlarms_{};
};

}  // namespace mqtt
