#pragma once

#include <cstdint>

#include "alarmmonitor.h"
#include "tarvikdoc.h"

namespace alarm_limits {

// What a stored sample gives the alarm monitor: the temperature of every
// channel accepted in it, and its humidity where the wet channel was
// accepted too and a humidity could be derived. Readings not accepted in
// this sample are held values in the store, no measurement, so they stay
// empty and change no alarm state.
struct AlarmSample {
    SampleValues temperatures{};
    SampleValues humidities{};
};

// wetChannel: 0..9, or -1 when no humidity is derived.
AlarmSample SampleAt(const CTarvikDoc& doc, int slot, std::uint16_t acceptedMask, int wetChannel);

}  // namespace alarm_limits
