#pragma once

#include <cmath>
#include <optional>

#include "humidityparameters.h"
#include "psychrometry.h"

// The one place where the program derives what a stored temperature gives
// beside it; the session's series, the tool's analysis commands and every
// output take their humidities and dew points from here, so each question
// has one answer:
//   - the wet bulb has no humidity or dew point of its own;
//   - a channel without a reading, or a slot without a wet reading, has no
//     humidity; a humidity of 0 % or none has no dew point;
//   - a derived value is a number; "none" is CTarvikDoc's no-value marker
//     in a series and an empty optional in a value.
namespace derived_values {

inline constexpr double kNoValue = -1000.0;  // as CTarvikDoc::kNoValue

// Whether a series entry holds a value (not the marker, not NaN).
inline bool HasValue(double value) {
    return value > kNoValue && std::isfinite(value);
}
inline std::optional<double> ValueOf(double stored) {
    return HasValue(stored) ? std::optional<double>(stored) : std::nullopt;
}

psychrometry::PsychrometerParameters PsychrometerOf(const HumidityParameters& parameters);

// The relative humidity of channel with temperature against the wet bulb's
// wetTemperature; kNoValue where there is none.
double Humidity(int channel, double temperature, double wetTemperature,
                const HumidityParameters& parameters);
// The dew point at temperature and humidity; kNoValue where there is none.
double DewPoint(double temperature, double humidity);
// Grams of vapour per cubic metre; none without a humidity, or below 0 %.
std::optional<double> AbsoluteHumidity(double temperature, double humidity);

}  // namespace derived_values
