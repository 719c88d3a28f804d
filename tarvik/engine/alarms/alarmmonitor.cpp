#include "alarmmonitor.h"

namespace alarm_limits {

namespace {

constexpr std::size_t Index(int channel) {
    return static_cast<std::size_t>(channel);
}

constexpr std::size_t Index(Quantity quantity) {
    return quantity == Quantity::Temperature ? 0 : 1;
}

// A reading and a limit weighed as the user reads them: at the instrument's
// single precision, so a reading of 8.1 shown as 8.1 is on a limit typed as
// 8.1, not above it (8.1f is 8.1000004 as a double).
float AtReadingPrecision(double value) {
    return static_cast<float>(value);
}

// The state a value gives, starting from the state it had: crossing a
// limit is enough to enter an alarm (a value on a limit is normal); leaving
// one needs the value back by the hysteresis inside the limit.
State NextState(State state, const Limits& limits, double hysteresis, double reading) {
    const float value = AtReadingPrecision(reading);
    const auto high = [&](double less) { return AtReadingPrecision(*limits.high - less); };
    const auto low = [&](double more) { return AtReadingPrecision(*limits.low + more); };
    if (limits.high && value > high(0)) return State::Above;
    if (limits.low && value < low(0)) return State::Below;
    if (state == State::Above && limits.high && value >= high(hysteresis)) return State::Above;
    if (state == State::Below && limits.low && value <= low(hysteresis)) return State::Below;
    return State::Normal;
}

}  // namespace

void AlarmMonitor::SetLimits(int channel, const ChannelLimits& limits) {
    limits_[Index(channel)] = limits;
}

const ChannelLimits& AlarmMonitor::LimitsOf(int channel) const {
    return limits_[Index(channel)];
}

std::vector<Event> AlarmMonitor::Update(const SampleValues& temperatures,
                                        const SampleValues& humidities) {
    std::vector<Event> events;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const ChannelLimits& limits = limits_[Index(channel)];
        // Switched off, a channel has no limits: an alarm it was in ends with
        // its next reading.
        static const Limits kNone;
        Weigh(channel, Quantity::Temperature, limits.enabled ? limits.temperature : kNone,
              hysteresis_.temperature, temperatures[Index(channel)], events);
        Weigh(channel, Quantity::Humidity, limits.enabled ? limits.humidity : kNone,
              hysteresis_.humidity, humidities[Index(channel)], events);
    }
    return events;
}

void AlarmMonitor::Weigh(int channel, Quantity quantity, const Limits& limits, double hysteresis,
                         const std::optional<double>& value, std::vector<Event>& events) {
    Track& track = tracks_[Index(channel)][Index(quantity)];
    if (!value) {
        if (track.state != State::Normal && !track.lossTold) {
            track.lossTold = true;
            events.push_back({Event::Kind::ReadingLost, channel, quantity, track.state, 0, {}});
        }
        return;
    }
    track.lossTold = false;
    const State next = NextState(track.state, limits, hysteresis, *value);
    if (next == track.state) return;
    track.state = next;
    const std::optional<double> limit = next == State::Above   ? limits.high
                                        : next == State::Below ? limits.low
                                                               : std::nullopt;
    events.push_back({Event::Kind::Transition, channel, quantity, next, *value, limit});
}

State AlarmMonitor::StateOf(int channel, Quantity quantity) const {
    return tracks_[Index(channel)][Index(quantity)].state;
}

bool AlarmMonitor::InAlarm(int channel) const {
    return StateOf(channel, Quantity::Temperature) != State::Normal ||
           StateOf(channel, Quantity::Humidity) != State::Normal;
}

}  // namespace alarm_limits
