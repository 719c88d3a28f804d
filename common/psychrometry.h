#pragma once

#include <optional>

// Quantities a meteorologist derives from a dry and a wet thermometer, built
// on CTools' saturation curve so that they agree with the relative humidity
// the programs show. Temperatures in °C, pressures in hPa.
namespace psychrometry {

// The psychrometer's parameters: the coefficient A·10³ per kelvin, the
// atmospheric pressure, and whether a wet bulb below 0 °C is iced over.
struct PsychrometerParameters {
    double coefficient = 0.7;
    double pressure = 1000.0;
    bool iceBulb = false;
};

// The psychrometer coefficient of an iced bulb relative to a wet one. WMO-No. 8
// (2008), Annex 4.B, gives 6.53e-4 per K for a water bulb and 5.75e-4 for an
// ice bulb of the Assmann psychrometer; the ratio (about the ratio of the
// latent heats of evaporation and sublimation) carries over to the
// coefficient the user chose for the ventilation of their own psychrometer.
inline constexpr double kIceCoefficientRatio = 5.75 / 6.53;

// Saturation vapour pressure over ice, WMO-No. 8 (2008), Annex 4.B:
// ei = 6.112·exp(22.46·t / (272.62 + t)) hPa.
double IceSaturationPressure(double t);

// Relative humidity in per cent (relative to water, as meteorological tables
// give it), limited to 0..100. Without an ice bulb, or with the wet
// temperature at 0 °C or above, exactly CTools::RelativeHumidity; with an iced
// bulb below 0 °C the psychrometer equation takes the saturation pressure
// over ice at the wet temperature and the ice coefficient.
double RelativeHumidity(double dry, double wet, const PsychrometerParameters& parameters);

// Vapour pressure of air at the dry temperature with the relative humidity
// given: RH/100 · CTools::SaturationPressure(dry).
double VapourPressure(double dry, double relativeHumidity);

// The temperature at which CTools::SaturationPressure equals e, to better
// than 0.001 K; none when e is not above 0 (or not a number).
std::optional<double> DewPoint(double vapourPressure);

// Dew point of air at dry with the relative humidity given; RH 100 gives dry
// exactly, RH 0 (or NaN) none.
std::optional<double> DewPointAt(double dry, double relativeHumidity);

// Mass of water vapour per volume, g/m³: e·100 / (461.5 · (dry + 273.15)) kg/m³,
// 461.5 J/(kg·K) being the gas constant of water vapour.
double AbsoluteHumidity(double dry, double relativeHumidity);

}  // namespace psychrometry
