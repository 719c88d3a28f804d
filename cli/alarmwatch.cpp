#include "alarmwatch.h"

#include <cmath>

#include "lineprotocol.h"
#include "storedstamp.h"

namespace {

using alarm_limits::Event;
using alarm_limits::Quantity;
using alarm_limits::State;

const char* QuantityName(Quantity quantity) {
    return quantity == Quantity::Temperature ? "temperature" : "humidity";
}

// A humidity is computed to many digits; the hundredth is all it holds.
std::string ValueText(const Event& event) {
    const double value = event.quantity == Quantity::Humidity
                             ? std::round(event.value * 100.0) / 100.0
                             : event.value;
    return line_protocol::FloatText(value);
}

// What the log says of an event: "channel 3 temperature 31.25 above the upper limit 30".
std::string EventText(const Event& event) {
    const std::string subject =
        "channel " + std::to_string(event.channel + 1) + " " + QuantityName(event.quantity);
    if (event.kind == Event::Kind::ReadingLost)
        return subject + ": reading lost while " + StateName(event.state) + " its limit";
    const std::string value = subject + " " + ValueText(event);
    if (event.state == State::Normal) return value + " back to normal";
    return value +
           (event.state == State::Above ? " above the upper limit " : " below the lower limit ") +
           line_protocol::FloatText(event.limit.value_or(0));
}

}  // namespace

std::string IsoLocalTime(std::int32_t stamp) {
    return IsoLocalStampText(stamp);
}

AlarmWatch::AlarmWatch(MeasuringSession& session, const MonitorOptions& options,
                       const ConsoleLog& log)
    : session_(session), options_(options), log_(log) {
    if (!options.alarms.note.empty()) log_.Warning(options.alarms.note);
    if (!options.alarms.Watching()) return;
    session_.SetAlarmLimits(options.alarms.settings);
    session_.onAlarmEvents = [this](const std::vector<Event>& events, const SampleView& sample) {
        Tell(events, sample);
    };
    if (!options.alarms.onAlarm.empty())
        hook_ = std::make_unique<AlarmHook>(options.alarms.onAlarm, log,
                                            AlarmHook::Seconds(options.alarms.onAlarmTimeout));
}

AlarmWatch::~AlarmWatch() {
    session_.onAlarmEvents = nullptr;
}

void AlarmWatch::Tell(const std::vector<Event>& events, const SampleView& sample) {
    for (const Event& event : events) {
        const std::string text = EventText(event);
        const bool normal = event.kind == Event::Kind::Transition && event.state == State::Normal;
        log_.Write(normal ? ConsoleLog::Level::Info : ConsoleLog::Level::Warning, text);
        if (!hook_ || event.kind != Event::Kind::Transition) continue;
        hook_->Run(event.channel, event.quantity == Quantity::Temperature ? 0 : 1,
                   {{"KLV_CHANNEL", std::to_string(event.channel + 1)},
                    {"KLV_QUANTITY", QuantityName(event.quantity)},
                    {"KLV_STATE", StateName(event.state)},
                    {"KLV_VALUE", ValueText(event)},
                    {"KLV_LIMIT", event.limit ? line_protocol::FloatText(*event.limit) : ""},
                    {"KLV_TIME", IsoLocalTime(sample.stamp)},
                    {"KLV_DEVICE", options_.name}},
                   "channel " + std::to_string(event.channel + 1) + " " +
                       QuantityName(event.quantity) + " " + StateName(event.state));
    }
}

void AlarmWatch::Poll() {
    if (hook_) hook_->Poll();
}
