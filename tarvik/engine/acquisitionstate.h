#pragma once

#include <array>
#include <cstdint>

// The acquisition settings and latest readings. The view owns one; the
// acquisition run, the parameter dialogs, the current-value windows and the
// graph share it by reference. Every program start begins with these values.
struct AcquisitionState {
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    std::int32_t pollingPeriod = 1;  // seconds; 0 or less: every tick starts a period
    bool autoScroll = true;
    std::array<double, 10> currentTemperatures{};  // last accepted reading per channel, °C
    std::array<double, 10> currentHumidities{};    // humidity series at the newest slot, %
    std::int32_t wetChannel = 9;                   // channel index 0..9 of the wet bulb
    Point cursor;                                  // mouse position for the read-out
    std::uint16_t presentMask = 0;                 // channels of the last valid reply
    float coefficient = 0.7f;                      // psychrometric coefficient
    float pressure = 1000.0f;                      // atmospheric pressure, hPa
    bool temperatureMode = true;
    bool humidityMode = false;

    // Run state, written by AcquisitionRun.
    std::int32_t failureCount = 0;  // read attempts in a row without a valid reply
    bool running = false;
    std::int32_t phase = 0;  // ms into the polling period; 0 sends the request
    bool awaitingReply = false;
};
