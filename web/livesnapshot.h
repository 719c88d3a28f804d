#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "channels.h"
#include "linkstate.h"
#include "livehistory.h"

namespace web {

// An alarm state as the network views give it: -1 below, 0 normal, 1 above.
using AlarmLevel = int;

// One channel in the latest sample, as the session's view of it gives its
// measurements: only readings accepted in it have a value (a held value
// from an earlier sample is no measurement of this one), and the wet bulb
// has no humidity, dew point or absolute humidity of its own.
struct LiveChannel {
    std::optional<double> temperature;           // °C
    std::optional<double> humidity;              // % relative humidity, with a wet channel
    std::optional<double> dewPoint;              // °C
    std::optional<double> absoluteHumidity;      // g/m³
    std::optional<AlarmLevel> temperatureAlarm;  // channels with temperature limits
    std::optional<AlarmLevel> humidityAlarm;     // channels with humidity limits
};

// The live state of one measuring session as the network views read it.
// The session builds a new one after every stored sample (and when the
// link's state changes) and hands it over whole; readers keep the one they
// took for as long as they need it, so nothing is ever changed under them.
struct LiveSnapshot {
    std::string device;
    bool up = false;                             // the instrument answers
    LinkState::End end = LinkState::End::None;   // why the last run ended; None while running
    std::uint64_t sequence = 0;                  // grows with every stored sample
    std::uint64_t samples = 0;                   // samples stored since the start
    std::uint64_t exchangeFailures = 0;          // read attempts without a valid reply
    int pollingPeriod = 1;                       // seconds
    std::optional<std::int64_t> lastSampleTime;  // Unix seconds
    std::array<LiveChannel, kChannelCount> channels{};
    std::array<std::uint32_t, kChannelCount> colours{};  // 0x00BBGGRR, for the page's chart
    bool withHumidity = false;
    HistoryView history;

    // Whether the latest sample's readings still stand at now (Unix
    // seconds): a sample older than three polling periods and a second is
    // no current value any more (the instrument fell silent).
    bool Fresh(std::int64_t now) const;
};

using SnapshotPtr = std::shared_ptr<const LiveSnapshot>;

}  // namespace web
