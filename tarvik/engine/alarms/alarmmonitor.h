#pragma once

#include <array>
#include <optional>
#include <vector>

#include "channels.h"

// Alarm limits per channel and the states they give, for the window and the
// command-line tool alike.
//
// Each channel may have a lower and an upper limit for its temperature and,
// when a wet channel is set, for its relative humidity. A value above the
// upper limit makes the state Above; it goes back to Normal only once the
// value falls below the upper limit less the hysteresis, so a value that
// hovers at a limit raises one alarm, not a stream of them (Below likewise).
// Only readings accepted in a sample count: a missing one changes no state,
// and a channel in alarm whose reading goes missing is told once.
namespace alarm_limits {

enum class Quantity { Temperature, Humidity };
enum class State { Normal, Above, Below };

// "above", "below" or "normal": the state's name in the tool's log, its
// --on-alarm environment and the broker's messages.
inline const char* StateName(State state) {
    return state == State::Above ? "above" : state == State::Below ? "below" : "normal";
}

// A bound left empty is no limit.
struct Limits {
    std::optional<double> low;
    std::optional<double> high;
    bool Any() const { return low.has_value() || high.has_value(); }
};

struct ChannelLimits {
    bool enabled = false;
    Limits temperature;
    Limits humidity;
};

struct Hysteresis {
    double temperature = 0.5;  // °C
    double humidity = 2.0;     // % relative humidity
};

// What one sample changed.
struct Event {
    enum class Kind { Transition, ReadingLost };
    Kind kind = Kind::Transition;
    int channel = 0;  // 0..9
    Quantity quantity = Quantity::Temperature;
    State state = State::Normal;  // the new state; with ReadingLost the one kept
    double value = 0;             // the reading that made the transition
    std::optional<double> limit;  // the limit crossed; none for a return to Normal
};

// One sample's accepted readings; an empty entry is a refused or missing one.
using SampleValues = std::array<std::optional<double>, kChannelCount>;

class AlarmMonitor {
public:
    // New limits take effect with the next sample; the state stays as it was
    // until then.
    void SetLimits(int channel, const ChannelLimits& limits);
    const ChannelLimits& LimitsOf(int channel) const;
    void SetHysteresis(const Hysteresis& hysteresis) { hysteresis_ = hysteresis; }
    const Hysteresis& HysteresisInForce() const { return hysteresis_; }

    // Weighs one sample; the events in channel order, temperature first.
    std::vector<Event> Update(const SampleValues& temperatures, const SampleValues& humidities);

    State StateOf(int channel, Quantity quantity) const;
    // Whether any quantity of the channel is out of its limits.
    bool InAlarm(int channel) const;

private:
    struct Track {
        State state = State::Normal;
        bool lossTold = false;
    };
    void Weigh(int channel, Quantity quantity, const Limits& limits, double hysteresis,
               const std::optional<double>& value, std::vector<Event>& events);

    std::array<ChannelLimits, kChannelCount> limits_{};
    std::array<std::array<Track, 2>, kChannelCount> tracks_{};
    Hysteresis hysteresis_;
};

}  // namespace alarm_limits
