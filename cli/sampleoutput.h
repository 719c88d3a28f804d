#pragma once

#include <cstdint>
#include <string>

#include "commandline.h"
#include "sampleview.h"

// How `klv7306 monitor` writes each stored sample on standard output.
//   text:   local date and time, the ten temperatures ("-" where none) and,
//           with humidity, the ten humidities and the ten dew points,
//           separated by tabs; each value with four decimals;
//   influx: one line-protocol line per channel with a reading: measurement
//           klv7306, tags channel and device, fields temperature and, with
//           humidity, humidity, dew_point (°C, none at 0 %) and
//           absolute_humidity (g/m³); the sample's time in epoch nanoseconds.
//           Each value rounded to four decimals, written in its shortest form.
// The values are the session's view of the sample, measurements of this
// sample alone: a refused reading's previous value, which the store holds
// (the chart and the files want a value in every slot), would pass for a
// measurement; a humidity is written only when its channel and the wet
// channel were both read, and the wet bulb has none of its own.
// With alarm limits, a channel's lines carry its alarm states: in line
// protocol the integer fields alarm (temperature) and humidity_alarm, 1 above,
// -1 below, 0 normal, each where that quantity has limits; in text a "!"
// right after a value in alarm.
struct SampleOutput {
    cli::OutputFormat format = cli::OutputFormat::Text;
    std::string deviceName;     // the device tag
    bool withHumidity = false;  // --wet given

    // The lines of a stored sample, each ending in a line feed.
    std::string Lines(const SampleView& sample) const;
};

// "2026-12-15 09:05:03" in local time; the stamp's 32 bits read as unsigned.
std::string LocalDateTime(std::int32_t stamp);
// Seconds since 1970 (32 bits read as unsigned) as nanoseconds.
std::int64_t StampNanoseconds(std::int32_t stamp);
