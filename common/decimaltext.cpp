#include "decimaltext.h"

#include <charconv>
#include <cmath>

std::string FixedDecimal(double value, int decimals) {
    // Room for the 309 integer digits of the largest double and the decimals.
    char text[400];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return {};
    return std::string(text, written.ptr);
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
    std::string plain(text);
    std::size_t pos = !plain.empty() && plain[0] == '-' ? 1 : 0;
    std::size_t digitsBefore = 0, digitsAfter = 0;
    bool separator = false;
    for (; pos < plain.size(); ++pos) {
        char& c = plain[pos];
        if (c >= '0' && c <= '9') {
            (separator ? digitsAfter : digitsBefore)++;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            c = '.';
        } else {
            return std::nullopt;
        }
    }
    if (digitsBefore == 0 || (separator && digitsAfter == 0)) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> ParsePlainDecimal(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return std::nullopt;
    return ParseDecimalNumber(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

std::string PlainDecimal(double value) {
    // The longest such text, a double just above the smallest normal one,
    // has 327 characters.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return {};
    return std::string(text, written.ptr);
}

double RoundedValue(double value, int decimals) {
    // Beyond 2^52 a double has no fraction left to round (and the scaled
    // value could overflow).
    if (!std::isfinite(value) || std::fabs(value) >= 4.5e15) return value;
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0 ? 0.0 : rounded;
}
