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

std::optional<std::string> WalkIni(
    std::string_view text, std::string_view entryShape,
    const std::function<LineProblem(std::string_view name)>& onSection,
    const std::function<LineProblem(std::string_view key, std::string_view value)>& onEntry) {
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line =
            Trimmed(text.substr(0, end == std::string_view::npos ? text.size() : end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        LineProblem problem;
        if (line.front() == '[') {
            problem = line.back() != ']' ? "section name without ']'"
                                         : onSection(Trimmed(line.substr(1, line.size() - 2)));
        } else if (const auto equals = line.find('='); equals == std::string_view::npos) {
            problem = "expected " + std::string(entryShape);
        } else {
            problem = onEntry(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
        }
        if (!problem.empty()) return "line " + std::to_string(lineNumber) + ": " + problem;
    }
    return std::nullopt;
}

}  // namespace settings_text
