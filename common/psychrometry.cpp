#include "psychrometry.h"

#include <cmath>

#include "tools.h"

namespace psychrometry {

namespace {

// The constants of CTools::SaturationPressure, for the slope of its logarithm.
constexpr double kKelvinOffset = 273.16;
constexpr double kA0 = -6094.4692;
constexpr double kA2 = -0.027245552;
constexpr double kA3 = 1.685339e-05;
constexpr double kLogFactor = 2.4575506;

constexpr double kWaterVapourGasConstant = 461.5;  // J/(kg·K)
constexpr double kCelsiusToKelvin = 273.15;
constexpr double kLowestDewPoint = -273.0;   // the curve's logarithm is real above -273.16
constexpr double kDewPointTolerance = 1e-6;  // K, well inside the 0.001 K promised

// d ln(es) / dt of the saturation curve.
double LogSlope(double t) {
    const double T = t + kKelvinOffset;
    return -kA0 / (T * T) + kA2 + 2.0 * kA3 * T + kLogFactor / T;
}

}  // namespace

double IceSaturationPressure(double t) {
    return 6.112 * std::exp(22.46 * t / (272.62 + t));
}

double RelativeHumidity(double dry, double wet, const PsychrometerParameters& parameters) {
    const CTools tools;
    if (!parameters.iceBulb || !(wet < 0.0))
        return tools.RelativeHumidity(dry, wet, parameters.coefficient, parameters.pressure);
    const double coefficient = parameters.coefficient * kIceCoefficientRatio;
    const double e =
        IceSaturationPressure(wet) - (dry - wet) * coefficient * parameters.pressure / 1000.0;
    double rh = e / tools.SaturationPressure(dry) * 100.0;
    // NaN (the no-value marker as dry) passes on, as CTools lets it.
    if (rh < 0) rh = 0;
    if (rh > 100) rh = 100;
    return rh;
}

double VapourPressure(double dry, double relativeHumidity) {
    return relativeHumidity / 100.0 * CTools().SaturationPressure(dry);
}

std::optional<double> DewPoint(double vapourPressure) {
    if (!(vapourPressure > 0.0) || !std::isfinite(vapourPressure)) return std::nullopt;
    const CTools tools;
    const double target = std::log(vapourPressure);
    // Newton's method on ln es(t) - ln e, kept inside a bracket that halves
    // whenever a step would leave it; ln es is smooth and rising.
    double low = kLowestDewPoint;
    double high = 200.0;
    while (std::log(tools.SaturationPressure(high)) < target) {
        low = high;
        high += 200.0;
        if (high > 2000.0) return std::nullopt;  // not a vapour pressure of this world
    }
    double t = high;
    for (int i = 0; i < 200; ++i) {
        const double f = std::log(tools.SaturationPressure(t)) - target;
        if (f == 0.0) return t;
        if (f > 0.0)
            high = t;
        else
            low = t;
        double next = t - f / LogSlope(t);
        if (!(next > low && next < high)) next = 0.5 * (low + high);
        if (std::fabs(next - t) < kDewPointTolerance) return next;
        t = next;
    }
    return t;
}

std::optional<double> DewPointAt(double dry, double relativeHumidity) {
    // Saturated air condenses at its own temperature: no round trip through
    // the logarithm, so RH 100 gives dry exactly.
    if (relativeHumidity == 100.0) return dry;
    return DewPoint(VapourPressure(dry, relativeHumidity));
}

double AbsoluteHumidity(double dry, double relativeHumidity) {
    const double e = VapourPressure(dry, relativeHumidity);
    return e * 100.0 / (kWaterVapourGasConstant * (dry + kCelsiusToKelvin)) * 1000.0;
}

}  // namespace psychrometry
