#include "derivedvalues.h"

#include "readingrule.h"

namespace derived_values {

psychrometry::PsychrometerParameters PsychrometerOf(const HumidityParameters& parameters) {
    return {static_cast<double>(parameters.coefficient), static_cast<double>(parameters.pressure),
            parameters.iceBulb};
}

double Humidity(int channel, double temperature, double wetTemperature,
                const HumidityParameters& parameters) {
    if (!parameters.Usable() || channel == parameters.wetChannel) return kNoValue;
    if (!IsReading(temperature) || !IsReading(wetTemperature)) return kNoValue;
    const double humidity =
        psychrometry::RelativeHumidity(temperature, wetTemperature, PsychrometerOf(parameters));
    return HasValue(humidity) ? humidity : kNoValue;
}

double DewPoint(double temperature, double humidity) {
    if (!IsReading(temperature) || !HasValue(humidity)) return kNoValue;
    return psychrometry::DewPointAt(temperature, humidity).value_or(kNoValue);
}

std::optional<double> AbsoluteHumidity(double temperature, double humidity) {
    if (!IsReading(temperature) || !HasValue(humidity) || humidity < 0.0) return std::nullopt;
    return psychrometry::AbsoluteHumidity(temperature, humidity);
}

}  // namespace derived_values
