#include "settingstext.h"

#include <charconv>

#include "channels.h"

namespace settings_text {

namespace {
constexpr std::string_view kChannelSection = "Channel";
}  // namespace

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

int ChannelOfSection(std::string_view name) {
    if (!name.starts_with(kChannelSection)) return -1;
    const std::string_view digits = name.substr(kChannelSection.size());
    if (digits.empty() || digits.front() == '0') return -1;
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
    return number >= 1 && number <= kChannelCount ? number - 1 : -1;
}

}  // namespace settings_text
