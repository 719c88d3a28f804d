#pragma once

#include <string>
#include <string_view>

#include "optiontable.h"
#include "optionvalues.h"

// The humidity parameters wherever they are typed: --coef and --pressure of
// the tool's commands and of `tarvik --render`, and the window's humidity
// dialog. One rule and one range each; each front end words a refusal in
// its own language.
namespace humidity_rules {

// The pressure range the psychrometric formula is meant for, in hPa: from
// the highest mountain station to the deepest mine.
inline constexpr double kLowestPressure = 300.0;
inline constexpr double kHighestPressure = 1100.0;

// The psychrometric coefficient (per 1000 hPa): 0.6 to 0.8, the usual
// range, or the value of a known psychrometer beyond it: 0.662 aspirated
// (Assmann), 0.8 naturally ventilated, 1.2 without ventilation indoors
// (FAO-56, chapter 3). The upper bound lets a typed 0.8 through as a
// single-precision value compared with a double.
inline constexpr double kLowestCoefficient = 0.6;
inline constexpr double kHighestCoefficient = 0.800001;
inline constexpr float kAspiratedCoefficient = 0.662f;
inline constexpr float kScreenCoefficient = 0.8f;
inline constexpr float kIndoorCoefficient = 1.2f;
bool CoefficientAllowed(float coefficient);

enum class Problem { None, NotANumber, OutOfRange };
struct Typed {
    Problem problem = Problem::None;
    float value = 0;  // as the engine holds it, when there is no problem
};

// A coefficient: a number (ParseDecimalNumber) that CoefficientAllowed takes.
Typed Coefficient(std::string_view text);
// A pressure: a number from 300 to 1100 hPa.
Typed Pressure(std::string_view text);
bool PressureInRange(double hpa);

}  // namespace humidity_rules

// The options' English wording of the rules above. Throw cli::UsageError.
float ParseCoefficientOption(const std::string& option, const std::string& text);
float ParsePressureOption(const std::string& option, const std::string& text);

// The table entries of --wet, --coef, --pressure and --ice-bulb for a
// command whose options hold `std::optional<int> wetChannel`, humidity
// parameters `humidity` and `bool humiditySettingGiven` (--coef, --pressure
// or --ice-bulb given).
template <class Options>
constexpr cli::OptionEntry<Options> kWetEntry{
    "--wet", "", true, [](Options& o, const std::string& option, const std::string& value) {
        o.wetChannel = cli::ParseChannelOption(option, value);
    }};
template <class Options>
constexpr cli::OptionEntry<Options> kCoefficientEntry{
    "--coef", "", true, [](Options& o, const std::string& option, const std::string& value) {
        o.humidity.coefficient = ParseCoefficientOption(option, value);
        o.humiditySettingGiven = true;
    }};
template <class Options>
constexpr cli::OptionEntry<Options> kPressureEntry{
    "--pressure", "", true, [](Options& o, const std::string& option, const std::string& value) {
        o.humidity.pressure = ParsePressureOption(option, value);
        o.humiditySettingGiven = true;
    }};
template <class Options>
constexpr cli::OptionEntry<Options> kIceBulbEntry{
    "--ice-bulb", "", false, [](Options& o, const std::string&, const std::string&) {
        o.humidity.iceBulb = true;
        o.humiditySettingGiven = true;
    }};
