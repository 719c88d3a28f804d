#pragma once

// The one rule for a value of the instrument, live and from its archive:
// a reading lies strictly between -1000 (the no-value marker) and 5000;
// anything else, NaN included, is no measurement.
constexpr bool IsReading(double value) {
    return value > -1000.0 && value < 5000.0;
}
