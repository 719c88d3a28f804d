#include "decimaltext.h"

#include <charconv>

std::string FixedDecimal(double value, int decimals) {
    // Room for the 309 integer digits of the largest double and the decimals.
    char text[400];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return {};
    return std::string(text, written.ptr);
}
