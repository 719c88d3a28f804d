#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Small pieces of reading our own settings texts (Limits.ini, Corrections.ini).
namespace settings_text {

// text without spaces, tabs and carriage returns at either end.
std::string_view Trimmed(std::string_view text);

// "Channel1" … "Channel10": the channel index 0..9; -1 for any other name
// ("Channel01", "Channel11", "Channel").
int ChannelOfSection(std::string_view name);

// A refusal of one line of a settings text: empty when the line is taken.
using LineProblem = std::string;

// One walk over a settings text of the INI kind, line by line: blank lines
// and comments (';' or '#') are passed over, "[name]" goes to onSection and
// "key=value" to onEntry, each trimmed. A handler refuses its line by
// returning the reason; the walk stops there and returns "line N: reason",
// which is also what a line of neither shape gets, with entryShape
// ("key=value") named. Nothing returned: every line was taken.
std::optional<std::string> WalkIni(
    std::string_view text, std::string_view entryShape,
    const std::function<LineProblem(std::string_view name)>& onSection,
    const std::function<LineProblem(std::string_view key, std::string_view value)>& onEntry);

}  // namespace settings_text
