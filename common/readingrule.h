#pragma once

// The one rule for what counts as a measured temperature, live and from
// the archive alike: a number strictly between the no-value marker -1000
// and 5000 °C, the highest the instrument reports. NaN and infinities are
// none; 9999 and the like are the instrument's way of saying "no sensor".
inline constexpr double kLowestReading = -1000.0;  // exclusive bounds of a reading
inline constexpr double kHighestReading = 5000.0;

constexpr bool IsReading(double value) {
    return value > kLowestReading && value < kHighestReading;
}
