#include "humidityoptions.h"

#include <cfloat>
#include <cmath>

#include "commandline.h"

float ParseCoefficientOption(const std::string& option, const std::string& text) {
    const double value = cli::ParseNumber(option, text);
    if (std::fabs(value) > static_cast<double>(FLT_MAX))
        throw cli::UsageError{option + ": " + text + " is out of range"};
    return static_cast<float>(value);
}

float ParsePressureOption(const std::string& option, const std::string& text) {
    const double hpa = cli::ParseNumber(option, text);
    if (!(hpa >= kLowestPressure && hpa <= kHighestPressure))
        throw cli::UsageError{option + ": expected hPa from 300 to 1100, got '" + text + "'"};
    return static_cast<float>(hpa);
}
