#include "optionvalues.h"

#include <charconv>
#include <iostream>

#include "channels.h"
#include "commandvalues.h"
#include "decimaltext.h"
#include "optiontable.h"

namespace cli {

long ParseInteger(const std::string& option, const std::string& text, long min, long max) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || failure != std::errc() || stop != end || value < min || value > max)
        throw UsageError{option + ": expected a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", got '" + text + "'"};
    return value;
}

double ParseNumber(const std::string& option, const std::string& text) {
    if (const auto value = ParseDecimalNumber(text)) return *value;
    throw UsageError{option + ": expected a number, got '" + text + "'"};
}

std::optional<int> ChannelIndexOf(std::string_view text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, number, 10);
    if (text.empty() || failure != std::errc() || stop != end || number < 1 ||
        number > kChannelCount)
        return std::nullopt;
    return number - 1;
}

int ParseChannelOption(const std::string& option, const std::string& text) {
    if (const auto index = ChannelIndexOf(text)) return *index;
    return static_cast<int>(ParseInteger(option, text, 1, kChannelCount)) - 1;  // throws its words
}

std::uint32_t ParseChannelListOption(const std::string& option, const std::string& text) {
    if (const auto mask = ParseChannelList(text)) return *mask;
    throw UsageError{option + ": expected channel numbers 1..10 such as 1,3,5, got '" + text + "'"};
}

std::int64_t ParseTimeOption(const std::string& option, const std::string& text) {
    if (const auto seconds = ParseIsoTime(text)) return *seconds;
    throw UsageError{option + ": expected YYYY-MM-DDTHH:MM[:SS] with an optional offset, got '" +
                     text + "'"};
}

std::string OptionValue(int argc, char** argv, int& i) {
    std::string option = argv[i];
    if (i + 1 >= argc) throw UsageError{option + " needs a value"};
    return argv[++i];
}

bool ShowHelp(bool asked, std::string_view text) {
    if (asked) std::cout << text;
    return asked;
}

}  // namespace cli
