#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "optiontable.h"

// The values options take, read by one rule each wherever an option takes
// them; every refusal is a cli::UsageError that starts with the option.
namespace cli {

// A whole number in decimals only: no base prefix (010 is ten, 0x10 is
// refused), no sign "+", no spaces, nothing after the digits.
long ParseInteger(const std::string& option, const std::string& text, long min, long max);
// A number as people type one (ParseDecimalNumber): a decimal point or a
// decimal comma; no exponent, hex, inf or nan.
double ParseNumber(const std::string& option, const std::string& text);

// A channel number 1..10 as its index 0..9, written as ParseInteger reads
// whole numbers; nothing for anything else. The window's fields take a
// channel by it too.
std::optional<int> ChannelIndexOf(std::string_view text);
// The same for an option (--wet, the CH of --correction and --alarm).
int ParseChannelOption(const std::string& option, const std::string& text);
// A list of channel numbers such as 1,3,5 (--channels) as a channel mask.
std::uint32_t ParseChannelListOption(const std::string& option, const std::string& text);
// A moment (--from, --to): local YYYY-MM-DDTHH:MM[:SS], or with an offset
// that is then honoured; seconds since 1970.
std::int64_t ParseTimeOption(const std::string& option, const std::string& text);

// The table entries of --from, --to and --channels for a command whose
// options hold `std::optional<std::int64_t> from, to` and `std::uint32_t
// channels`.
template <class Options>
constexpr OptionEntry<Options> kFromEntry{
    "--from", "", true, [](Options& o, const std::string& option, const std::string& value) {
        o.from = ParseTimeOption(option, value);
    }};
template <class Options>
constexpr OptionEntry<Options> kToEntry{
    "--to", "", true, [](Options& o, const std::string& option, const std::string& value) {
        o.to = ParseTimeOption(option, value);
    }};
template <class Options>
constexpr OptionEntry<Options> kChannelsEntry{
    "--channels", "", true, [](Options& o, const std::string& option, const std::string& value) {
        o.channels = ParseChannelListOption(option, value);
    }};

}  // namespace cli
