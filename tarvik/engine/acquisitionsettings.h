#pragma once

#include <cstdint>

// What the parameter dialogs edit: a plain value the dialog takes, changes
// and hands back. Every program start begins with these values.
struct AcquisitionSettings {
    std::int32_t pollingPeriod = 1;  // seconds; 0 or less: every tick starts a period
    std::int32_t wetChannel = 9;     // channel index 0..9 of the wet bulb
    float coefficient = 0.7f;        // psychrometric coefficient
    float pressure = 1000.0f;        // atmospheric pressure, hPa
    bool iceBulb = false;            // a wet bulb below 0 °C is iced over
};
