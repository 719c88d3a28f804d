#pragma once

#include <array>
#include <cstdint>

#include "channels.h"

// The latest readings of the instrument, written by the acquisition run and
// read by the session, which derives and publishes the rest (SampleView).
struct Readings {
    // The last accepted reading per channel, °C.
    std::array<double, kChannelCount> currentTemperatures{};
    std::uint16_t presentMask = 0;  // channels of the last valid reply
    // Present channels whose reading in that reply was accepted; the others
    // keep their previous value, which is no measurement of this sample.
    std::uint16_t acceptedMask = 0;
};
