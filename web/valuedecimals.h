#pragma once

#include <cmath>

namespace web {

// The decimals of every value the network views give, whatever its unit
// (°C, % relative humidity, g/m³): four, as the program's spreadsheet files
// and the tool's lines write them. /metrics and the JSON carry the value
// rounded to them, as the shortest text that reads back (21.3, never the
// single-precision reading's 21.299999237 nor a derived humidity's
// 77.21126216881599); the page shows each with all four.
inline constexpr int kValueDecimals = 4;

inline double RoundedValue(double value, int decimals = kValueDecimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

}  // namespace web
