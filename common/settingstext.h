#pragma once

#include <string_view>

// Small pieces of reading our own settings texts (Limits.ini, Corrections.ini).
namespace settings_text {

// text without spaces, tabs and carriage returns at either end.
std::string_view Trimmed(std::string_view text);

// "Channel1" … "Channel10": the channel index 0..9; -1 for any other name
// ("Channel01", "Channel11", "Channel").
int ChannelOfSection(std::string_view name);

}  // namespace settings_text
