#pragma once

#include <optional>
#include <string>
#include <string_view>

// printf's "%.<decimals>f" as the C locale writes it, whatever locale the
// window toolkit has set: always a decimal point, and a minus for negative
// zero too, so a limit of -0 reads the same in the dialog and on the chart.
std::string FixedDecimal(double value, int decimals);

// The one way a number is written wherever people type one (command-line
// options, the dialogs' fields, our settings files): an optional minus,
// digits, at most one decimal point or decimal comma with digits on both
// sides. No exponent, hex, plus sign, inf or nan, nothing around it; a
// finite value, or nullopt.
std::optional<double> ParseDecimalNumber(std::string_view text);

// The same number with spaces around it, as a settings file's line or a
// field holds it; nullopt for anything else, an empty text included.
std::optional<double> ParsePlainDecimal(std::string_view text);

// The shortest plain decimal that ParsePlainDecimal reads back as the same
// value: no exponent, so 0.5 stays "0.5" and 2e47 or 1e-7 are written out
// whole. For our settings files, which a person may edit.
std::string PlainDecimal(double value);

// The decimals the program gives a measured or derived value wherever it
// writes one out (lines, brokers, pages, files): a ten-thousandth of a
// degree, of a per cent, of a gram per cubic metre. A humidity or dew point
// is computed to far more digits than that; none of them is a measurement.
inline constexpr int kValueDecimals = 4;

// The value rounded to kValueDecimals, or to decimals (a negative zero made
// zero), for writers that then give the shortest text: 21.3, 57.9712, 0.
// The tool's lines, MQTT, /metrics, the JSON and the page all round by it.
double RoundedValue(double value, int decimals = kValueDecimals);
