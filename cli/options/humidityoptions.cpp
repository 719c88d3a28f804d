#include "humidityoptions.h"

#include <cfloat>
#include <cmath>

#include "decimaltext.h"
#include "optiontable.h"
#include "optionvalues.h"

namespace humidity_rules {

bool CoefficientAllowed(float coefficient) {
    for (const float known : {kAspiratedCoefficient, kScreenCoefficient, kIndoorCoefficient})
        if (coefficient == known) return true;
    return coefficient >= kLowestCoefficient && coefficient <= kHighestCoefficient;
}

Typed Coefficient(std::string_view text) {
    const auto value = ParseDecimalNumber(text);
    if (!value) return {Problem::NotANumber};
    if (std::fabs(*value) > static_cast<double>(FLT_MAX)) return {Problem::OutOfRange};
    const auto coefficient = static_cast<float>(*value);
    if (!CoefficientAllowed(coefficient)) return {Problem::OutOfRange};
    return {Problem::None, coefficient};
}

bool PressureInRange(double hpa) {
    return hpa >= kLowestPressure && hpa <= kHighestPressure;
}

Typed Pressure(std::string_view text) {
    const auto hpa = ParseDecimalNumber(text);
    if (!hpa) return {Problem::NotANumber};
    if (!PressureInRange(*hpa)) return {Problem::OutOfRange};
    return {Problem::None, static_cast<float>(*hpa)};
}

}  // namespace humidity_rules

float ParseCoefficientOption(const std::string& option, const std::string& text) {
    const humidity_rules::Typed typed = humidity_rules::Coefficient(text);
    switch (typed.problem) {
        case humidity_rules::Problem::None:
            return typed.value;
        case humidity_rules::Problem::OutOfRange:
            throw cli::UsageError{option + ": " + text +
                                  " is out of range (0.6 to 0.8, or 0.662, 0.8 or 1.2 of a "
                                  "known psychrometer)"};
        case humidity_rules::Problem::NotANumber:
            break;
    }
    return static_cast<float>(cli::ParseNumber(option, text));  // throws its words
}

float ParsePressureOption(const std::string& option, const std::string& text) {
    const humidity_rules::Typed typed = humidity_rules::Pressure(text);
    if (typed.problem != humidity_rules::Problem::None)
        throw cli::UsageError{option + ": expected hPa from " +
                              std::to_string(static_cast<int>(humidity_rules::kLowestPressure)) +
                              " to " +
                              std::to_string(static_cast<int>(humidity_rules::kHighestPressure)) +
                              ", got '" + text + "'"};
    return typed.value;
}
