#pragma once

#include <array>
#include <cstdint>

#include "channels.h"

// The latest readings of the instrument, written by the acquisition run and
// read by the current-value windows.
struct Readings {
    std::array<double, kChannelCount>
        currentTemperatures{};  // last accepted reading per channel, °C
    std::array<double, kChannelCount> currentHumidities{};  // humidity series at the newest slot, %
    // Dew point of the newest slot, °C; -1000 where it has none (no
    // humidity, or 0 %).
    std::array<double, kChannelCount> currentDewPoints{};
    std::uint16_t presentMask = 0;  // channels of the last valid reply
    // Present channels whose reading in that reply was accepted; the others
    // keep their previous value, which is no measurement of this sample.
    std::uint16_t acceptedMask = 0;
};
